// The table editors' common behaviour through the real console: the navigator's states, provisional keys,
// cancel, keyword search, the delete question, an apply the database refuses, and each editor's checks.
#include <gtest/gtest.h>

#include <QAction>
#include <QDate>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>

#include "admin/editors/dataset_model.h"
#include "editor_fixture.h"

namespace orvanta::test {
namespace {

using console::TTableEditor;

// Reads whether the navigator action with this object name is enabled, which shows what the
// editor's current state allows.
bool Enabled(TTableEditor& editor, const char* action) {
    return editor.NavigatorAction(QString::fromLatin1(action))->isEnabled();
}

// With no rows and no changes, only insert and refresh can do anything; delete, post, cancel and
// edit stay disabled.
TEST_F(EditorTest, AnEmptyTableOffersOnlyInsertAndRefresh) {
    TTableEditor& editor = OpenEditor("acAdminAnnual");
    ASSERT_EQ(editor.Model().rowCount(), 0);
    EXPECT_FALSE(Enabled(editor, "acDBadminDelete"));
    EXPECT_FALSE(Enabled(editor, "acDBadminPost"));
    EXPECT_FALSE(Enabled(editor, "acDBadminCancel"));
    EXPECT_FALSE(Enabled(editor, "acDBadminEdit"));
    EXPECT_TRUE(Enabled(editor, "acDBadminInsert"));
    EXPECT_TRUE(Enabled(editor, "acDBadminRefresh"));
}

// New rows get provisional keys -1, -2 and so on, with ViewIndex defaulting to one past the row
// count; after a post the counter starts again at -1, and cancel then removes that unposted row.
TEST_F(EditorTest, NewRowsCountDownFromMinusOneAndStartOverAfterAnApply) {
    TTableEditor& editor = OpenEditor("acAdminCategory");
    const long long before = Count("select count(*) from Category");
    Press(editor, "acDBadminInsert");
    int row = editor.CurrentRow();
    EXPECT_EQ(editor.Model().RowKey(row), -1);
    EXPECT_EQ(Cell(editor, row, "ViewIndex").toInt(), before + 1);
    ASSERT_TRUE(SetCell(editor, row, "Name", "升旗仪式"));
    ASSERT_TRUE(SetCell(editor, row, "ScoreSchemeID", 1));
    Press(editor, "acDBadminInsert");
    row = editor.CurrentRow();
    EXPECT_EQ(editor.Model().RowKey(row), -2);
    // The first new row is held as pending in the model; the table's count below shows that
    // nothing reached the database.
    EXPECT_TRUE(editor.Model().IsRowPending(row - 1)) << "the first new row waits for 提交";
    EXPECT_EQ(Count("select count(*) from Category"), before);
    ASSERT_TRUE(SetCell(editor, row, "Name", "午休纪律"));
    ASSERT_TRUE(SetCell(editor, row, "ScoreSchemeID", 2));
    // One post writes both pending rows together, so the count rises by 2.
    Press(editor, "acDBadminPost");
    EXPECT_EQ(Count("select count(*) from Category"), before + 2);
    // Count returns the first column of the first row, here the stored ScoreSchemeID.
    EXPECT_EQ(Count("select ScoreSchemeID from Category where Name='午休纪律'"), 2);
    EXPECT_FALSE(editor.Model().HasChanges());
    Press(editor, "acDBadminInsert");
    EXPECT_EQ(editor.Model().RowKey(editor.CurrentRow()), -1);
    Press(editor, "acDBadminCancel");
    // The cancelled new row is gone, and the two posted rows remain.
    EXPECT_EQ(editor.Model().rowCount(), before + 2);
}

// Edits on rows 0 to 2, each posted to the model by leaving the row, are all discarded by one
// cancel; none reach the database, and TempKey goes back to 0.
TEST_F(EditorTest, CancelDropsEveryPostedChangeNotOnlyTheCurrentRow) {
    TTableEditor& editor = OpenEditor("acAdminCategory");
    ASSERT_GE(editor.Model().rowCount(), 3);
    const QString first = Cell(editor, 0, "Name").toString();
    ASSERT_TRUE(SetCell(editor, 0, "Name", "改名一"));
    // Moving the current index to another row posts the edited row into the model's pending
    // changes, not into the database.
    editor.Grid()->setCurrentIndex(editor.Model().index(1, 1));  // leaving the row posts it
    ASSERT_TRUE(SetCell(editor, 1, "Name", "改名二"));
    editor.Grid()->setCurrentIndex(editor.Model().index(2, 1));
    ASSERT_TRUE(SetCell(editor, 2, "Visibled", false));
    Press(editor, "acDBadminCancel");
    EXPECT_FALSE(editor.Model().HasChanges());
    EXPECT_EQ(Cell(editor, 0, "Name").toString(), first);
    EXPECT_EQ(Count("select count(*) from Category where Name like '改名%'"), 0);
    EXPECT_EQ(Count("select count(*) from Category where Visibled=0"), 0);
    EXPECT_EQ(editor.TempKey(), 0);
}

TEST_F(EditorTest, AKeywordWithQuotesFindsItsRowsAndADoubleClickShowsAllAgain) {
    // The SQL literal 'it''s' stores it's; the other name holds double quotes.
    Exec("insert into Category(Name,ScoreSchemeID,ViewIndex) values('他说\"好\"',1,8),('it''s',1,9)");
    TTableEditor& editor = OpenEditor("acAdminCategory");
    const int all = editor.Model().rowCount();
    // Each keyword, including a single quote or double quote on its own, must match exactly one of
    // the two rows, so quotes in the keyword cannot break the search.
    for (const char* keyword : {"\"好\"", "it's", "'", "\""}) {
        editor.SearchBox()->setText(QString::fromUtf8(keyword));
        editor.Search();
        EXPECT_EQ(editor.Model().rowCount(), 1) << keyword;
    }
    editor.SearchBox()->setText(QStringLiteral("没有这个项目"));
    editor.Search();
    EXPECT_EQ(editor.Model().rowCount(), 0);
    // A synthetic double-click at (5,5), inside the box, is sent straight to it and must clear the
    // keyword; the next Search shows every row again.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(editor.SearchBox(), &doubleClick);
    EXPECT_TRUE(editor.SearchBox()->text().isEmpty());
    editor.Search();
    EXPECT_EQ(editor.Model().rowCount(), all);
}

// Delete asks 确定删除？ first: No keeps the row, Yes removes it from the table and from the grid; a
// row that other data depend on is refused with a message.
TEST_F(EditorTest, DeleteAsksFirstAndRefusesRowsOthersDependOn) {
    Exec("insert into SchoolSystem(Name,Years,ViewIndex) values('职业学校',3,6)");
    TTableEditor& editor = OpenEditor("acAdminSchoolSystem");
    const long long id = Count("select SchoolSystemID from SchoolSystem where Name='职业学校'");
    editor.Grid()->setCurrentIndex(editor.Model().index(RowOfKey(editor, id), 1));
    {
        TDialogAnswer no(test::Press(QMessageBox::No));
        Press(editor, "acDBadminDelete");
        ASSERT_TRUE(WaitUntil([&] { return no.Seen(); }));
        EXPECT_EQ(no.Text(), "确定删除？");
    }
    EXPECT_EQ(Count("select count(*) from SchoolSystem where SchoolSystemID=" + std::to_string(id)), 1);
    {
        TDialogAnswer yes(test::Press(QMessageBox::Yes));
        Press(editor, "acDBadminDelete");
        ASSERT_TRUE(WaitUntil([&] { return yes.Seen(); }));
    }
    EXPECT_EQ(Count("select count(*) from SchoolSystem where SchoolSystemID=" + std::to_string(id)), 0);
    EXPECT_EQ(RowOfKey(editor, id), -1);

    // 小学 still has its grades.
    editor.Grid()->setCurrentIndex(editor.Model().index(RowOfKey(editor, 2), 1));
    // Two answers: Yes to the question, then OK on the refusal box, whose text is kept.
    TDialogAnswer refused({test::Press(QMessageBox::Yes), test::Press(QMessageBox::Ok)});
    Press(editor, "acDBadminDelete");
    ASSERT_TRUE(WaitUntil([&] { return refused.Seen(); }));
    EXPECT_EQ(refused.Text(), "该学制与年级数据存在关联。");
    EXPECT_EQ(Count("select count(*) from SchoolSystem where SchoolSystemID=2"), 1);
}

// The trigger aborts every insert into Category with its own text, so the post fails as a whole:
// the rename of row 0 is not stored either, the edits stay in the model and post stays enabled.
TEST_F(EditorTest, AnApplyTheDatabaseRefusesKeepsTheEditsAndWritesNothing) {
    Exec("create trigger RefuseCategories before insert on Category begin select raise(abort,'磁盘已满'); end");
    TTableEditor& editor = OpenEditor("acAdminCategory");
    const long long before = Count("select count(*) from Category");
    Press(editor, "acDBadminInsert");
    const int row = editor.CurrentRow();
    ASSERT_TRUE(SetCell(editor, row, "Name", "两操"));
    ASSERT_TRUE(SetCell(editor, row, "ScoreSchemeID", 1));
    // While the new row is being edited, a cell in another row refuses the edit.
    EXPECT_FALSE(SetCell(editor, 0, "Name", "早操")) << "another row is being edited";
    const QString first = Cell(editor, 0, "Name").toString();
    editor.Grid()->setCurrentIndex(editor.Model().index(0, 1));  // leaving the new row posts it
    ASSERT_TRUE(SetCell(editor, 0, "Name", "早操"));
    const QString message = PressExpectingMessage(editor, "acDBadminPost");
    EXPECT_TRUE(message.contains("保存失败")) << message.toStdString();
    EXPECT_TRUE(message.contains("磁盘已满")) << message.toStdString();
    EXPECT_EQ(Count("select count(*) from Category"), before);
    EXPECT_TRUE(editor.Model().HasChanges());
    EXPECT_EQ(Cell(editor, row, "Name").toString(), "两操");
    EXPECT_EQ(Cell(editor, 0, "Name").toString(), "早操");
    // The original name of row 0 is still stored, exactly once.
    EXPECT_EQ(Count("select count(*) from Category where Name='" + first.toStdString() + "'"), 1);
    EXPECT_TRUE(Enabled(editor, "acDBadminPost"));

    // With the trigger dropped, the same pending edits post and both names are stored.
    Exec("drop trigger RefuseCategories");
    Press(editor, "acDBadminPost");
    EXPECT_EQ(Count("select count(*) from Category where Name='两操'"), 1);
    EXPECT_EQ(Count("select count(*) from Category where Name='早操'"), 1);
    EXPECT_FALSE(editor.Model().HasChanges());
}

// What each editor refuses before anything is written: a new row with these cells, the message, no row.
struct TRefusal {
    const char* Action;
    const char* Table;
    std::vector<std::pair<QString, QVariant>> Cells;
    const char* Message;
};

TEST_F(EditorTest, EachEditorRefusesAnInvalidNewRowWithItsMessage) {
    // With start day, day - 1 as the end is before the start, while day + 100 is a valid range, so
    // in that case only the 13:00 period in the morning field is wrong.
    const QDate day(2030, 9, 1);
    // Examples: " 小学 " matches the stored 小学 once trimmed; Max 10 with Step 3 leaves 10 % 3 = 1;
    // labels 好`差 give 2, while 0 to 4 in steps of 1 needs (4 - 0) / 1 + 1 = 5.
    const std::vector<TRefusal> cases = {
        {"acAdminSchoolSystem", "SchoolSystem", {{"Name", "职高"}}, "学制年限必须大于0。"},
        {"acAdminSchoolSystem", "SchoolSystem", {{"Name", " 小学 "}, {"Years", 6}}, "学制名称已经存在。"},
        {"acAdminGrade", "Grade", {{"Name", "初一"}, {"SchoolSystemID", 3}, {"ViewIndex", 1}}, "年级名称已经存在。"},
        {"acAdminGrade", "Grade", {{"Name", "初四"}, {"SchoolSystemID", 3}, {"ViewIndex", 4}}, "序号不能大于学制年限【3】。"},
        {"acAdminAnnual", "Annual",
         {{"Name", "2030学年"}, {"Term1StartDate", day}, {"Term1EndDate", day.addDays(-1)}}, "第1学期日期范围有误。"},
        {"acAdminAnnual", "Annual",
         {{"Name", "2030学年"}, {"Term1StartDate", day}, {"Term1EndDate", day.addDays(100)}, {"Term1AM", "13:00-13:45"}},
         "第1学期上午课时有误。"},
        {"acAdminScoreScheme", "ScoreScheme", {{"Name", "三分制"}, {"Max", 10}, {"Step", 3}}, "最大值必须被步长整除。"},
        {"acAdminScoreScheme", "ScoreScheme", {{"Name", "等第"}, {"Min", 0}, {"Max", 4}, {"Step", 1}, {"Tag", "好`差"}},
         "标签数不等于5。"},
        {"acAdminCategory", "Category", {{"Name", " "}}, "评分项目名称不能为空。"},
        {"acAdminCategory", "Category", {{"Name", "新项目"}}, "请选择评分标准。"},
        {"acAdminMark", "Mark", {{"Score", 3}}, "请选择评分项目。"},
        {"acScoreStandard", "ScoreStandard", {{"CategoryID", 1}, {"ScoreSchemeID", 1}}, "细则内容不能为空。"},
    };
    // Each case must refuse on post with its message, keep the row in editing, and after cancel
    // leave the table's count and the model unchanged, so the cases cannot affect one another.
    for (const TRefusal& refusal : cases) {
        SCOPED_TRACE(std::string(refusal.Action) + " " + refusal.Message);
        TTableEditor& editor = OpenEditor(refusal.Action);
        const std::string count = std::string("select count(*) from ") + refusal.Table;
        const long long before = Count(count);
        Press(editor, "acDBadminInsert");
        const int row = editor.CurrentRow();
        for (const auto& [field, value] : refusal.Cells) ASSERT_TRUE(SetCell(editor, row, field, value));
        EXPECT_EQ(PressExpectingMessage(editor, "acDBadminPost"), QString::fromUtf8(refusal.Message));
        EXPECT_EQ(editor.Model().EditingRow(), row) << "the refused row stays in editing";
        Press(editor, "acDBadminCancel");
        EXPECT_EQ(Count(count), before);
        EXPECT_FALSE(editor.Model().HasChanges());
    }
}

// A double-click on an existing calendar's key inserts a new row copying its term dates and
// periods, named after the current year, with term 2 left empty as in the source.
TEST_F(EditorTest, ACalendarDoubleClickedOnItsKeyIsCopiedIntoEveryNewCalendar) {
    Exec("insert into Annual(Name,Term1StartDate,Term1EndDate,Term1AM) values('2029',julianday('2029-09-01'),"
         "julianday('2030-01-20'),'08:00-08:45 09:00-09:45')");
    TTableEditor& editor = OpenEditor("acAdminAnnual");
    ASSERT_EQ(editor.Model().rowCount(), 1);
    // The signal is emitted directly on the model index (0,0) instead of by a mouse click.
    emit editor.Grid()->doubleClicked(editor.Model().index(0, 0));
    // Pending events are processed so the insert caused by the double-click has happened before
    // the current row is read.
    QApplication::processEvents();
    const int row = editor.CurrentRow();
    ASSERT_EQ(editor.Model().RowKey(row), -1);
    // The year is taken from today's date, so the check holds in any year.
    EXPECT_EQ(Cell(editor, row, "Name").toString(), QString::number(QDate::currentDate().year()));
    EXPECT_EQ(Cell(editor, row, "Term1StartDate").toString(), "2029-09-01");
    EXPECT_EQ(Cell(editor, row, "Term1AM").toString(), "08:00-08:45 09:00-09:45");
    EXPECT_TRUE(Cell(editor, row, "Term2StartDate").toString().isEmpty());
    ASSERT_TRUE(SetCell(editor, row, "Name", "2030"));
    Press(editor, "acDBadminPost");
    EXPECT_EQ(Count("select count(*) from Annual where Name='2030' and Term1StartDate=julianday('2029-09-01')"), 1);
    // A double-click while a row is being edited does nothing; a plain 新增 copies again.
    Press(editor, "acDBadminInsert");
    const int next = editor.CurrentRow();
    // The next plain insert again starts with the stored calendar's term 1 end date.
    EXPECT_EQ(Cell(editor, next, "Term1EndDate").toString(), "2030-01-20");
    emit editor.Grid()->doubleClicked(editor.Model().index(0, 0));
    QApplication::processEvents();
    EXPECT_EQ(editor.Model().EditingRow(), next);
    Press(editor, "acDBadminCancel");
}

}  // namespace
}  // namespace orvanta::test
