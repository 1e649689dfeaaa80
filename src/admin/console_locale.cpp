/*
 * Sets the default locale to Chinese (China). It installs each Qt translation file it can load,
 * keeping each translator in Translators_ so it outlives installation, and switches to Noto Sans
 * CJK SC when that font is installed.
 */
#include "admin/console_locale.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>

namespace orvanta::console {

TChineseLocale::TChineseLocale(QApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* file : {"qt_zh_CN", "qtbase_zh_CN"}) {
        auto translator = std::make_unique<QTranslator>();
        // A missing file is skipped, so the console then falls back to Qt's English for it.
        if (!translator->load(QString::fromLatin1(file), folder)) continue;
        app.installTranslator(translator.get());
        Translators_.push_back(std::move(translator));
    }
    // Without it a CJK fallback font may draw Japanese shapes of the shared characters.
    if (QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK SC"))) {
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        // Keeps the application's point size; only the family changes.
        font.setPointSizeF(app.font().pointSizeF());
        app.setFont(font);
    }
}

}  // namespace orvanta::console
