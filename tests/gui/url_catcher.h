// Stands in for the desktop's browser and file handler: QDesktopServices hands it the addresses the
// console opens, so a test sees them instead of a browser starting.
#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <vector>

namespace orvanta::test {

// Thread-safety: an object of the UI thread.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    TUrlCatcher() {
        for (const char* scheme : {"http", "file"}) QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    ~TUrlCatcher() override {
        for (const char* scheme : {"http", "file"}) QDesktopServices::unsetUrlHandler(scheme);
    }
    std::vector<QUrl> Opened;

public slots:
    void Open(const QUrl& url) { Opened.push_back(url); }
};

}  // namespace orvanta::test
