// Pictures of what the operator sees, for people to look at: the main window stopped and running, the
// options dialog, a maintenance message, every table editor, the class editor in both modes with its pick
// and attachment dialogs, the user editor with its dialogs, the weekly overview and the statistics report,
// written to gui-shots/ in the build folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QAbstractButton>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QComboBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <fstream>

#include "admin/editors/attachment_dialog.h"
#include "admin/editors/check_list_dialog.h"
#include "admin/editors/class_editor.h"
#include "admin/editors/dataset_model.h"
#include "admin/editors/password_dialog.h"
#include "admin/editors/pick_dialog.h"
#include "admin/editors/table_editor.h"
#include "admin/main_window.h"
#include "admin/options_dialog.h"
#include "admin/statistics_report_page.h"
#include "admin/weekly_overview.h"
#include <QTabBar>
#include "base/dates.h"
#include "host/host.h"
#include "web/service_state.h"
#include "console_fixture.h"
#include "school/rights_choices.h"
#include "storage/sample_school.h"

namespace orvanta::test {
namespace {

// Builds a path in gui-shots one folder above the test program's folder. mkpath creates the folder
// on first use and leaves it as it is afterwards.
QString ShotFile(const char* name) {
    QDir folder(QCoreApplication::applicationDirPath() + "/../gui-shots");
    folder.mkpath(".");
    return folder.filePath(QString::fromLatin1(name));
}

// The pictures are only written to disk; the tests check that each save succeeded, never what the
// picture shows.
class Screenshots : public ConsoleTest {};

TEST_F(Screenshots, MainWindowOptionsAndAMessage) {
    StartConsole();
    console::TMainWindow& window = Session->Window();
    window.ShowOnWorkArea();
    window.resize(1200, 720);
    // The wait for visibility makes sure the window is on screen before it is grabbed.
    ASSERT_TRUE(WaitUntil([&] { return window.isVisible(); }));
    EXPECT_TRUE(window.grab().save(ShotFile("console-stopped.png")));
    // The service is started for the running picture and stopped again, so the rest of the test
    // runs in the stopped state.
    ASSERT_TRUE(ToggleService());
    EXPECT_TRUE(window.grab().save(ShotFile("console-running.png")));
    ASSERT_TRUE(ToggleService());

    // The callback accepts anything, since the dialog is only shown and grabbed, never submitted.
    console::TOptionsDialog options(Session->Host().StoredLayout(), [](const TLayoutSettings&) { return true; }, &window);
    options.show();
    ASSERT_TRUE(WaitUntil([&] { return options.isVisible(); }));
    EXPECT_TRUE(options.grab().save(ShotFile("options-dialog.png")));
    options.close();

    // The message box is built directly rather than through the maintenance command, so no
    // database is touched.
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
        // Triggering the action shows that table's editor in the main window's panel.
        window.Action(action)->trigger();
        console::TTableEditor* editor = window.EditorFor(QString::fromLatin1(action));
        // EditorFor gives null when the action opened no table editor, and the ASSERT then stops
        // the test with the action's name.
        ASSERT_NE(editor, nullptr) << action;
        ASSERT_TRUE(WaitUntil([&] { return editor->isVisible(); })) << action;
        // The file name drops the first two characters of the action, so acAdminGrade becomes
        // editor-AdminGrade.png.
        EXPECT_TRUE(window.grab().save(ShotFile((std::string("editor-") + (action + 2) + ".png").c_str())));
    }
    // The grade editor with a new row and its school-system drop-down open.
    window.Action("acAdminGrade")->trigger();
    console::TTableEditor* grades = window.EditorFor(QStringLiteral("acAdminGrade"));
    // The navigator's insert adds a row and makes it the current row.
    grades->NavigatorAction(QStringLiteral("acDBadminInsert"))->trigger();
    const int row = grades->CurrentRow();
    grades->Grid()->setCurrentIndex(grades->Model().index(row, 2));
    // edit() opens the cell's in-place editor, and processEvents lets it paint before the grab.
    grades->Grid()->edit(grades->Model().index(row, 2));
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(ShotFile("editor-grade-new-row.png")));
    // Cancelling discards the new row, so nothing reaches the database.
    grades->NavigatorAction(QStringLiteral("acDBadminCancel"))->trigger();
}

TEST_F(Screenshots, ClassEditorWithItsDialogs) {
    StartConsole();
    // The fill's result is asserted non-empty here, as a precondition for the row checks below.
    ASSERT_FALSE(FillSampleSchool(*Session->State().MainDb, TDate::Today()).empty());
    Session->Host().ReloadDomainLists();
    console::TMainWindow& window = Session->Window();
    window.ShowOnWorkArea();
    window.resize(1280, 760);
    window.Action("acAdminClass")->trigger();
    // qobject_cast gives null if the class action's editor is not a TClassEditor, which the ASSERT
    // catches.
    auto* editor = qobject_cast<console::TClassEditor*>(window.EditorFor("acAdminClass"));
    ASSERT_NE(editor, nullptr);
    // At least two rows are needed because row 1 is selected below.
    ASSERT_GT(editor->Model().rowCount(), 1);
    editor->Grid()->setCurrentIndex(editor->Model().index(1, 1));
    ASSERT_TRUE(WaitUntil([&] { return window.isVisible(); }));
    EXPECT_TRUE(window.grab().save(ShotFile("class-editor.png")));
    editor->findChild<QToolButton*>("btnReadMode")->click();
    // The row is selected again after switching to read mode, so the read picture also has a
    // current row.
    editor->Grid()->setCurrentIndex(editor->Model().index(1, 1));
    EXPECT_TRUE(window.grab().save(ShotFile("class-editor-read.png")));
    // Switching back to edit mode returns the editor to the mode it had at first.
    editor->findChild<QToolButton*>("btnEditMode")->click();

    console::TPickDialog pick(Session->State(), console::TPickKind::Master, 0, &window);
    pick.show();
    ASSERT_TRUE(WaitUntil([&] { return pick.isVisible(); }));
    EXPECT_TRUE(pick.grab().save(ShotFile("pick-dialog.png")));
    pick.close();

    // The file is named after row 1's key, so a class id of 7 would give 7.jpg. It is written with
    // a few bytes so Prepare is given a file that exists.
    const long long classId = editor->Model().RowKey(1);
    const std::string name = std::to_string(classId) + ".jpg";
    std::filesystem::create_directories(editor->AttachmentFolder());
    std::ofstream(editor->AttachmentFolder() / name) << "picture";
    console::TAttachmentDialog attachment(*Session->State().MainDb, &window);
    attachment.Prepare(classId, QString::fromStdString(name), editor->AttachmentFolder());
    attachment.show();
    ASSERT_TRUE(WaitUntil([&] { return attachment.isVisible(); }));
    EXPECT_TRUE(attachment.grab().save(ShotFile("attachment-dialog.png")));
    attachment.close();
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
    // Row 1's last column is selected.
    const QModelIndex rights = editor->Model().index(1, editor->Model().columnCount() - 1);
    editor->Grid()->setCurrentIndex(rights);
    // Events are processed between selecting and scrolling, and again before the grab, so the grid
    // repaints each time.
    QApplication::processEvents();
    editor->Grid()->scrollTo(rights);
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(ShotFile("user-editor-rights.png")));

    const TDomainLists& lists = Session->State().Lists;
    // The class choices come from the grades and classes lists that were loaded after the fill.
    // Three ids are passed as the ones already checked.
    console::TCheckListDialog classes("授权班级", ClassChoices(*lists.Grades.Get(), *lists.Classes.Get()),
                                      {6, 7, 12}, &window);
    classes.show();
    ASSERT_TRUE(WaitUntil([&] { return classes.isVisible(); }));
    EXPECT_TRUE(classes.grab().save(ShotFile("user-rights-classes.png")));
    classes.close();

    // The category dialog is given two ids as the ones already checked.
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

// The home page's weekly overview of a grade with whole-day scores.
TEST_F(Screenshots, TheWeeklyOverview) {
    StartConsole();
    // A failed ASSERT inside the lambda marks the test failed but only leaves the lambda, so the
    // following statements still run.
    auto exec = [&](const char* sql) { ASSERT_TRUE(Session->State().MainDb->ExecuteSafe(sql)) << sql; };
    // A fixed term keeps the picture the same whatever day the test runs.
    exec("insert into Annual(Name,Term1StartDate,Term1EndDate) values('2030学年',julianday('2030-09-02'),"
         "julianday('2031-01-24'))");
    exec("insert into Class(GradeID,NO,Name,Actived) values(10,1,'一班',1),(10,2,'二班',1),(10,3,'三班',1)");
    // Three whole-day marks of category 1 with scores 5, 4 and 3, one per class. They fall on 16,
    // 17 and 18 September 2030, a Monday to Wednesday.
    exec("insert into Mark(CategoryID,GradeID,ClassID,Period,Score,CreateDate,MarkDateTime) values"
         "(1,10,1,0,5,julianday('2030-09-16'),julianday('2030-09-16')),(1,10,2,0,4,julianday('2030-09-17'),"
         "julianday('2030-09-17')),(1,10,3,0,3,julianday('2030-09-18'),julianday('2030-09-18'))");
    Session->Host().ReloadDomainLists();
    console::TMainWindow& window = Session->Window();
    window.ShowOnWorkArea();
    ASSERT_TRUE(WaitUntil([&] { return window.isVisible(); }));
    window.Overview()->LoadSelectors();
    // 18 September 2030 is in the same week as all three marks, so the overview shows each of
    // them.
    window.Overview()->SetDate(QDate(2030, 9, 18));
    // The grab waits until the category tabs have been laid out with a height.
    ASSERT_TRUE(WaitUntil([&] { return window.Overview()->CategoryTabs()->height() > 0; }));
    EXPECT_TRUE(window.grab().save(ShotFile("weekly-overview.png")));
    // The sheet as the operator saves it, and its first page as a picture.
    QString error;
    EXPECT_TRUE(window.Overview()->ExportSheet(ShotFile("weekly-sheet.pdf"), &error)) << error.toStdString();
    // pdftoppm renders the sheet's first page at 50 dpi. With -singlefile the output is
    // weekly-sheet.png, with no page number added to the name.
    const std::string render = "pdftoppm -png -r 50 -singlefile '" + ShotFile("weekly-sheet.pdf").toStdString() + "' '" +
                               ShotFile("weekly-sheet").toStdString() + "'";
    // A non-zero exit status, which includes the tool not being installed, fails the test.
    EXPECT_EQ(std::system(render.c_str()), 0);
}

TEST_F(Screenshots, TheStatisticsReport) {
    StartConsole();
    ASSERT_FALSE(FillSampleSchool(*Session->State().MainDb, TDate::Today()).empty());
    Session->Host().ReloadDomainLists();
    console::TMainWindow& window = Session->Window();
    window.ShowOnWorkArea();
    window.resize(1200, 720);
    window.Action("acReport")->trigger();
    console::TStatisticsReportPage* page = window.ReportPage();
    ASSERT_TRUE(WaitUntil([&] { return page && page->isVisible(); }));
    // Selects the second entry of the grade list.
    page->GradeSelector()->setCurrentIndex(1);
    // The term range is chosen only if an entry containing 学期 exists. activated is emitted by hand
    // because setCurrentIndex alone emits it only for user interaction.
    const int term = page->RangeSelector()->findText("学期", Qt::MatchContains);
    if (term >= 0) {
        page->RangeSelector()->setCurrentIndex(term);
        emit page->RangeSelector()->activated(term);
    }
    page->BuildAction()->trigger();
    // The build is waited for until the page holds a report.
    ASSERT_TRUE(WaitUntil([&] { return page->Report() != nullptr; }));
    EXPECT_TRUE(window.grab().save(ShotFile("statistics-report.png")));
    // The second tab of the report's tables is shown for the weeks picture.
    page->Tables()->setCurrentIndex(1);
    EXPECT_TRUE(window.grab().save(ShotFile("statistics-report-weeks.png")));
    QString error;
    // Each export writes to the same error string, which is printed with the name of the file that
    // failed.
    for (const char* name : {"statistics-report.pdf", "statistics-report.xlsx", "statistics-report.docx"})
        EXPECT_TRUE(page->ExportReport(ShotFile(name), &error)) << name << ": " << error.toStdString();
    // -f 1 -l 2 renders pages 1 and 2, and each page gets its number added to the output name.
    const std::string render = "pdftoppm -png -r 50 -f 1 -l 2 '" + ShotFile("statistics-report.pdf").toStdString() +
                               "' '" + ShotFile("statistics-report-pdf").toStdString() + "'";
    EXPECT_EQ(std::system(render.c_str()), 0);
}

// Qt's translations are installed by the test program as by the console (Debian qt6-translations-l10n).
TEST(ChineseLocale, StandardButtonsAndDialogsSpeakChinese) {
    QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Without the translations the Yes button would read Yes, so its text must not contain it.
    EXPECT_FALSE(box.button(QMessageBox::Yes)->text().contains("Yes")) << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().contains("取消")) << box.button(QMessageBox::Cancel)->text().toStdString();
    // The program's default locale must be Chinese for the standard buttons to use the Chinese
    // texts.
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
}

}  // namespace
}  // namespace orvanta::test
