// Pictures of what the operator sees, for people to look at: the main window stopped and running, the
// options dialog, a maintenance message, and the user editor with its dialogs, written to gui-shots/ in
// the build folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QAbstractButton>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

#include "admin/editors/check_list_dialog.h"
#include "admin/editors/dataset_model.h"
#include "admin/editors/password_dialog.h"
#include "admin/editors/table_editor.h"
#include "admin/main_window.h"
#include "admin/options_dialog.h"
#include "base/dates.h"
#include "console_fixture.h"
#include "school/rights_choices.h"
#include "storage/sample_school.h"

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

TEST_F(Screenshots, UserEditorAndItsDialogs) {
    StartConsole();
    (void)FillSampleSchool(*Session->State().MainDb, TDate::Today());
    Session->Host().ReloadDomainLists();
    console::TMainWindow& window = Session->Window();
    window.ShowOnWorkArea();
    window.resize(1200, 720);
    window.Action("acAdminUser")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return window.isVisible(); }));
    EXPECT_TRUE(window.grab().save(ShotFile("user-editor.png")));
    // Scrolled to the rights, with a teacher's row selected.
    console::TTableEditor* editor = window.EditorFor(QStringLiteral("acAdminUser"));
    ASSERT_NE(editor, nullptr);
    const QModelIndex rights = editor->Model().index(1, editor->Model().columnCount() - 1);
    editor->Grid()->setCurrentIndex(rights);
    QApplication::processEvents();
    editor->Grid()->scrollTo(rights);
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(ShotFile("user-editor-rights.png")));

    const TDomainLists& lists = Session->State().Lists;
    console::TCheckListDialog classes("授权班级", ClassChoices(*lists.Grades.Get(), *lists.Classes.Get()),
                                      {6, 7, 12}, &window);
    classes.show();
    ASSERT_TRUE(WaitUntil([&] { return classes.isVisible(); }));
    EXPECT_TRUE(classes.grab().save(ShotFile("user-rights-classes.png")));
    classes.close();

    console::TCheckListDialog items("评分项目", CategoryChoices(*lists.Categories.Get()), {1, 7},
                                    &window);
    items.show();
    ASSERT_TRUE(WaitUntil([&] { return items.isVisible(); }));
    EXPECT_TRUE(items.grab().save(ShotFile("user-rights-categories.png")));
    items.close();

    console::TPasswordDialog password("zhanglaoshi", &window);
    password.show();
    ASSERT_TRUE(WaitUntil([&] { return password.isVisible(); }));
    EXPECT_TRUE(password.grab().save(ShotFile("user-password.png")));
    password.close();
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
