// The console's tests run in one QApplication on Qt's offscreen platform (no display needed).
#include <gtest/gtest.h>

#include <QApplication>
#include <signal.h>

#include "admin/console_icons.h"
#include "admin/console_locale.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    const orvanta::console::TChineseLocale chinese(app);
    orvanta::console::UseFallbackIconTheme();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
