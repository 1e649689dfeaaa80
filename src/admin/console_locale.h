// The console speaks Chinese everywhere: Qt's own texts (standard buttons, file and input dialogs) from
// its Chinese translations, and a font with Simplified Chinese shapes.
#pragma once

#include <QTranslator>

#include <memory>
#include <vector>

class QApplication;

namespace orvanta::console {

// Thread-safety: made and used on the UI thread; lives as long as the application.
class TChineseLocale {
public:
    // Installs the translations it finds and the font; the console works (in Qt's English) without them.
    explicit TChineseLocale(QApplication& app);
    // How many of Qt's translation files were loaded.
    int LoadedTranslations() const { return static_cast<int>(Translators_.size()); }

private:
    std::vector<std::unique_ptr<QTranslator>> Translators_;
};

}  // namespace orvanta::console
