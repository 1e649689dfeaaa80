// The 数据维护 menu on a real data folder with the demo school: the clear question, the safety copy,
// backups and restores through the file dialogs, and a copy that fails on a full disk leaving the
// console usable with the data it had.
#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>

#include "admin/maintenance_commands.h"
#include "base/dates.h"
#include "console_fixture.h"
#include "disk_faults.h"
#include "storage/sample_school.h"

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

// Each test starts from a running console whose main database holds the demo school. The starting
// mark count is kept in Before, so later checks can tell whether a command changed the data.
class MaintenanceTest : public ConsoleTest {
protected:
    void SetUp() override {
        StartConsole();
        (void)FillSampleSchool(*Session->State().MainDb, TDate::Today());
        // The lists are reloaded because the rows were written straight into the database, not
        // through the host.
        Session->Host().ReloadDomainLists();
        Before = Marks();
        ASSERT_GT(Before, 0);
    }
    // Queries the live main database on every call, so a count taken after a clear or restore
    // shows the data as it is then.
    long long Marks() { return Session->State().MainDb->Connection().QueryInt64("select count(*) from Mark;"); }
    fs::path Database() const { return Dir.Path() / "Database"; }
    fs::path MainFile() const { return Database() / "Orvanta.db"; }
    // The safety copy sits in the same folder as the main file. Tests check that it appears after
    // a confirmed clear and is gone after it is restored.
    fs::path SafetyCopy() const { return Database() / "Orvanta.bak"; }
    // Triggers the menu entry and waits until its command has ended (its message answered by answer).
    void Command(const char* action, TDialogAnswer& answer) {
        // The spy is attached before the action is triggered, so a Finished signal sent during
        // trigger() is still counted.
        QSignalSpy finished(&Session->Window().Maintenance(), &console::TMaintenanceCommands::Finished);
        Session->Window().Action(action)->trigger();
        // The wait needs the dialog answer to have been used and the command to be over. Over
        // means either Finished was seen or the command no longer reports Running, so a command
        // that ends without the signal also ends the wait.
        EXPECT_TRUE(WaitUntil([&] { return answer.Seen() && (finished.count() > 0 || !Session->Window().Maintenance().Running()); }));
        // Checked after every command, so a command that leaves the central widget disabled fails
        // the test even when its message was right.
        EXPECT_TRUE(Session->Window().centralWidget()->isEnabled()) << "the console takes input again";
    }
    // SQLite's integrity_check returns the single text "ok" for a sound database. It is used after
    // a restore and after a failed clear.
    std::string Integrity() { return Session->State().MainDb->Connection().QueryText("PRAGMA integrity_check;"); }

    long long Before = 0;
};

TEST_F(MaintenanceTest, ClearAnsweredNoChangesNothing) {
    TDialogAnswer no(Press(QMessageBox::No));
    Command("acClearData", no);
    EXPECT_EQ(no.Texts(), std::vector<QString>{"是否清空并初始化数据库？"});
    // Answering No must change nothing: the marks stay, and no safety copy is written before the
    // question is confirmed.
    EXPECT_EQ(Marks(), Before);
    EXPECT_FALSE(fs::exists(SafetyCopy()));
}

TEST_F(MaintenanceTest, ClearKeepsASafetyCopyThatARestoreTakesBackAndConsumes) {
    // Yes answers the clear question and Ok the completion message that follows.
    TDialogAnswer clear({Press(QMessageBox::Yes), Press(QMessageBox::Ok)});
    Command("acClearData", clear);
    EXPECT_EQ(clear.Text(), "数据库清空完成");
    EXPECT_EQ(Marks(), 0);
    ASSERT_TRUE(fs::exists(SafetyCopy()));

    // The restore's file dialog is answered with the safety copy just made, and Ok answers the
    // completion message.
    TDialogAnswer restore({ChooseFile(SafetyCopy()), Press(QMessageBox::Ok)});
    Command("acRestoreData", restore);
    EXPECT_EQ(restore.Text(), "数据库还原完成。");
    EXPECT_EQ(Marks(), Before);
    EXPECT_FALSE(fs::exists(SafetyCopy())) << "restoring the safety copy consumes it";
    EXPECT_EQ(Integrity(), "ok");
}

TEST_F(MaintenanceTest, ABackupOntoTheLiveFileIsRefusedAndOneBesideItIsMade) {
    TDialogAnswer live({ChooseFile(MainFile()), Press(QMessageBox::Yes), Press(QMessageBox::Ok)});
    Command("acBackupData", live);
    // The refusal message names the full path of the live file.
    EXPECT_EQ(live.Text(), QStringLiteral("不能覆盖数据库文件 \"%1\"").arg(QString::fromStdString(MainFile().string())));
    // The marks still equal Before after the refused backup, so the live file was left alone.
    EXPECT_EQ(Marks(), Before);

    const fs::path backup = Database() / "weekly.bak";
    TDialogAnswer made({ChooseFile(backup), Press(QMessageBox::Ok)});
    Command("acBackupData", made);
    EXPECT_EQ(made.Text(), "数据库备份完成");
    ASSERT_TRUE(fs::exists(backup));
    // The backup is opened as a database of its own to show it holds every mark, not merely that a
    // file exists.
    TSQLite3DB copy(backup.string(), 1000, "");
    copy.Open();
    EXPECT_EQ(copy.QueryInt64("select count(*) from Mark;"), Before);
}

TEST_F(MaintenanceTest, ACopyThatFailsOnAFullDiskLeavesTheConsoleUsableAndTheDataAsItWas) {
    {
        // No file may grow beyond a few pages: the safety copy cannot be written.
        TFileSizeLimit full(16 * 1024);
        TDialogAnswer clear({Press(QMessageBox::Yes), Press(QMessageBox::Ok)});
        Command("acClearData", clear);
        EXPECT_TRUE(clear.Text().startsWith("数据库清空失败")) << clear.Text().toStdString();
    }
    EXPECT_EQ(Marks(), Before) << "no clear without a safety copy";
    EXPECT_FALSE(fs::exists(SafetyCopy()));
    // A clear that failed for want of a safety copy must leave the live file sound as well as
    // complete.
    EXPECT_EQ(Integrity(), "ok");

    TDialogAnswer compress(Press(QMessageBox::Ok));
    // Compression runs after the failed clear, with no limit, and must finish and keep every mark.
    Command("acZipData", compress);
    EXPECT_EQ(compress.Text(), "数据库压缩完成");
    EXPECT_EQ(Marks(), Before);
    // Starting and stopping the service shows that the host still works on the database it had
    // before the failure.
    EXPECT_EQ(Session->Host().StartService(), true) << "the service starts on the database it had";
    EXPECT_TRUE(Session->Host().StopService());
}

}  // namespace
}  // namespace orvanta::test
