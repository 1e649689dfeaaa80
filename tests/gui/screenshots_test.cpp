// Pictures of what the operator sees, for people to look at: the main window stopped and running, the
// options dialog and a maintenance message, written to gui-shots/ in the build folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QAbstractButton>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

#include "admin/editors/dataset_model.h"
#include "admin/editors/table_editor.h"
#include "admin/main_window.h"
#include "admin/options_dialog.h"
#include "console_fixture.h"

namespace orvanta::test {
namespace {

QString ShotFile(const char* name) {
    QDir folder(QCoreApplication::applicationDirPath() + "/../gui-shots");
    folder.mkpath(".");
    return folder.filePath(QString::fromLatin1(name));
}

class Screenshots : public ConsoleTest {};

TEST_F(Screenshots, MainWindowOptionsAndAMessage) {
    StartConsole();
    console::TMainWindow& window = Session->Window();
    window.ShowOnWorkArea();
    window.resize(1200, 720);
    ASSERT_TRUE(WaitUntil([&] { return window.isVisible(); }));
    EXPECT_TRUE(window.grab().save(ShotFile("console-stopped.png")));
    ASSERT_TRUE(ToggleService());
    EXPECT_TRUE(window.grab().save(ShotFile("console-running.png")));
    ASSERT_TRUE(ToggleService());

    console::TOptionsDialog options(Session->Host().StoredLayout(), [](const TLayoutSettings&) { return true; }, &window);
    options.show();
    ASSERT_TRUE(WaitUntil([&] { return options.isVisible(); }));
    EXPECT_TRUE(options.grab().save(ShotFile("options-dialog.png")));
    options.close();

    QMessageBox message(QMessageBox::Question, "朗木班级评分在线", "是否清空并初始化数据库？",
                        QMessageBox::Yes | QMessageBox::No, &window);
    message.show();
    ASSERT_TRUE(WaitUntil([&] { return message.isVisible(); }));
    EXPECT_TRUE(message.grab().save(ShotFile("maintenance-message.png")));
    message.close();
}

// Every table editor in the panel, with a row being edited so the in-cell controls show.
TEST_F(Screenshots, TheTableEditors) {
    StartConsole();
    console::TMainWindow& window = Session->Window();
    window.ShowOnWorkArea();
    window.resize(1280, 760);
    ASSERT_TRUE(WaitUntil([&] { return window.isVisible(); }));
    for (const char* action : {"acAdminSchoolSystem", "acAdminAnnual", "acAdminGrade", "acAdminScoreScheme",
                               "acAdminCategory", "acScoreStandard", "acAdminMark"}) {
        window.Action(action)->trigger();
        console::TTableEditor* editor = window.EditorFor(QString::fromLatin1(action));
        ASSERT_NE(editor, nullptr) << action;
        ASSERT_TRUE(WaitUntil([&] { return editor->isVisible(); })) << action;
        EXPECT_TRUE(window.grab().save(ShotFile((std::string("editor-") + (action + 2) + ".png").c_str())));
    }
    // The grade editor with a new row and its school-system drop-down open.
    window.Action("acAdminGrade")->trigger();
    console::TTableEditor* grades = window.EditorFor(QStringLiteral("acAdminGrade"));
    grades->NavigatorAction(QStringLiteral("acDBadminInsert"))->trigger();
    const int row = grades->CurrentRow();
    grades->Grid()->setCurrentIndex(grades->Model().index(row, 2));
    grades->Grid()->edit(grades->Model().index(row, 2));
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(ShotFile("editor-grade-new-row.png")));
    grades->NavigatorAction(QStringLiteral("acDBadminCancel"))->trigger();
}

// Qt's translations are installed by the test program as by the console (Debian qt6-translations-l10n).
TEST(ChineseLocale, StandardButtonsAndDialogsSpeakChinese) {
    QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_FALSE(box.button(QMessageBox::Yes)->text().contains("Yes")) << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().contains("取消")) << box.button(QMessageBox::Cancel)->text().toStdString();
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
}

}  // namespace
}  // namespace orvanta::test
