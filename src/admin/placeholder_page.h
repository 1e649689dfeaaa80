// The page a side-bar action shows while its window is not part of this build yet.
#pragma once

#include <QWidget>

namespace orvanta::console {

// Thread-safety: a widget of the UI thread.
class TPlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit TPlaceholderPage(const QString& caption, QWidget* parent = nullptr);
};

}  // namespace orvanta::console
