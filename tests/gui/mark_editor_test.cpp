// The mark editor against the real site: a score corrected in the console is what the weekly table
// shows, with no restart; and the checks that keep one mark per category, class, period and day.
#include <gtest/gtest.h>

#include <QDate>
#include <QTableView>
#include <QTest>

#include "admin/editors/dataset_model.h"
#include "editor_fixture.h"
#include "host/host.h"

namespace orvanta::test {
namespace {

using console::TTableEditor;

// Each test gets one term around today, three classes and exactly one mark. That mark gets MarkID
// 1 and has class 1, grade 10, period 0 and score 3, with today as its date.
class MarkEditorTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // A term around today, a class of 初一 (grade 10) and one whole-day mark of 课间操 (1 to 5 stars).
        Exec("insert into Annual(Name,Term1StartDate,Term1EndDate) values('本学年',julianday('now','localtime','start of "
             "day','-30 days'),julianday('now','localtime','start of day','+60 days'))");
        // The third class belongs to GradeID 13, which lets the second test pair class 1 with a
        // grade that does not contain it.
        Exec("insert into Class(GradeID,NO,Name,Actived) values(10,1,'初一(1)班',1),(10,2,'初一(2)班',1),"
             "(13,1,'高一(1)班',1)");
        // CreateDate is the start of today and MarkDateTime the current local time, both as Julian
        // day numbers, so the mark falls in today's week.
        Exec("insert into Mark(CategoryID,GradeID,ClassID,Period,Score,CreateDate,MarkDateTime) values(1,10,1,0,3,"
             "julianday('now','localtime','start of day'),julianday('now','localtime'))");
        // Reloaded because the rows were inserted directly rather than through the editors.
        Session->Host().ReloadDomainLists();
    }
};

TEST_F(MarkEditorTest, AScoreCorrectedInTheEditorIsWhatTheSitesWeeklyTableShows) {
    // The service is started before the editor opens, so the corrected score has to reach a site
    // that is already running.
    ASSERT_TRUE(ToggleService());
    // The request asks for grade 10 and category 1 on today's date written as yyyy-MM-dd, which
    // matches the inserted mark.
    const std::string week = "/Get_HomePage?GradeID=10&CategoryID=1&CreateDate=" +
                             QDate::currentDate().toString("yyyy-MM-dd").toStdString();
    const std::string before = SiteGet(week);
    ASSERT_NE(before.find("初一(1)班"), std::string::npos) << before;
    // The search for ">3<" looks for the score as the whole text of a table cell, not for any
    // digit 3 in the page.
    ASSERT_NE(before.find(">3<"), std::string::npos) << before;

    TTableEditor& editor = OpenEditor("acAdminMark");
    ASSERT_EQ(editor.Model().rowCount(), 1);
    EXPECT_EQ(Cell(editor, 0, "CategoryID").toString(), "课间操") << "the drop-down columns show names";
    EXPECT_EQ(Cell(editor, 0, "ClassID").toString(), "初一(1)班");
    ASSERT_TRUE(SetCell(editor, 0, "Score", 5));
    EXPECT_EQ(SiteGet(week), before) << "nothing reaches the site before 提交";
    Press(editor, "acDBadminPost");
    // After posting, the database holds 5, and the same page shows 5 and no longer 3, with the
    // service still running.
    EXPECT_EQ(Count("select Score from Mark where MarkID=1"), 5);
    const std::string after = SiteGet(week);
    EXPECT_NE(after.find(">5<"), std::string::npos) << after;
    EXPECT_EQ(after.find(">3<"), std::string::npos) << after;
}

TEST_F(MarkEditorTest, OneMarkPerCategoryClassPeriodAndDay) {
    TTableEditor& editor = OpenEditor("acAdminMark");
    // Inserts a row and fills its five key columns, always with category 1. It returns the row
    // index so the caller can go on editing that row.
    auto addMark = [&](int classId, int gradeId, int period, double score) {
        Press(editor, "acDBadminInsert");
        const int row = editor.CurrentRow();
        EXPECT_TRUE(SetCell(editor, row, "CategoryID", 1));
        EXPECT_TRUE(SetCell(editor, row, "GradeID", gradeId));
        EXPECT_TRUE(SetCell(editor, row, "ClassID", classId));
        EXPECT_TRUE(SetCell(editor, row, "Period", period));
        EXPECT_TRUE(SetCell(editor, row, "Score", score));
        return row;
    };
    // Same category, grade, class and period 0 as the fixture's mark on the same day, so the post
    // is refused as a duplicate.
    addMark(1, 10, 0, 4);
    EXPECT_EQ(PressExpectingMessage(editor, "acDBadminPost"), "评分数据已经存在。");
    Press(editor, "acDBadminCancel");
    // Class 1 belongs to grade 10, so pairing it with grade 13 is refused.
    addMark(1, 13, 1, 4);
    EXPECT_EQ(PressExpectingMessage(editor, "acDBadminPost"), "该年级不包含所选班级。");
    Press(editor, "acDBadminCancel");
    // A score of 6 lies outside the 1 to 5 stars of the category.
    addMark(1, 10, 1, 6);
    EXPECT_EQ(PressExpectingMessage(editor, "acDBadminPost"), "分数不符合评分标准。");
    Press(editor, "acDBadminCancel");
    // Each refused post was followed by a cancel, so only the fixture's mark is left.
    EXPECT_EQ(Count("select count(*) from Mark"), 1);

    // Another period of the same day is another mark; a cleared date becomes today's.
    const int row = addMark(1, 10, 1, 4.5);
    // Selecting the CreateDate cell and pressing Delete empties it before the post.
    editor.Grid()->setCurrentIndex(editor.Model().index(row, ColumnOf(editor, "CreateDate")));
    QTest::keyClick(editor.Grid(), Qt::Key_Delete);
    EXPECT_TRUE(Cell(editor, row, "CreateDate").toString().isEmpty());
    Press(editor, "acDBadminPost");
    // date() turns the stored Julian day back into a calendar date, which is compared with today's
    // local date.
    EXPECT_EQ(Count("select count(*) from Mark where Period=1 and Score=4.5 and date(CreateDate)=date('now','localtime')"),
              1);
}

}  // namespace
}  // namespace orvanta::test
