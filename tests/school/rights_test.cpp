// The rights read from the User table, and what the weekly readers hand a limited user, against a
// real school database.
#include "school/rights.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "school/app_week.h"
#include "school/weekly_table.h"
#include "school_fixture.h"

namespace orvanta {
namespace {

// Every class and mark in this file is added to this grade, which the weekly readers are then
// asked for.
constexpr int kGrade7 = 10;  // 初一

class RightsTest : public ::testing::Test {
protected:
    // The lists and layout come from the fixture's loaded state, so classes or categories added
    // afterwards appear only once ReloadLists has run, as the weekly test below does.
    TSchoolContext Context() { return {School.Main(), School.State().Lists, School.State().Layout}; }
    TUserRights Read(int userId) {
        TSchoolContext school = Context();
        return ReadRights(school, userId);
    }
    // A null class list becomes an empty string. A null items string leaves ItemList as the
    // fixture wrote it, and any other value overwrites ItemList directly on the User row.
    int AddUser(const std::string& username, const std::string& name, int type, const char* items,
                const char* classes) {
        const int id = School.AddUser(username, name, type, "pw", classes ? classes : "");
        if (items)
            School.Main().Connection().Execute("update User set ItemList=? where UserID=?",
                                               {TSqlParam(std::string(items)), SqlInt(id)});
        return id;
    }

    test::TSchoolFixture School;
};

// Each case adds a fresh user named u1, u2 and so on, so ids and sign-in names never collide. An
// administrator keeps its parsed lists but is unrestricted. Lists split on the backquote, and a
// trailing one adds nothing: "5`6`" gives {5, 6}. Text with no number, such as "x" or a lone "`",
// gives {-1}. Only absent lists make ClassListEmpty true.
TEST_F(RightsTest, TheUserRowDecides) {
    struct TCase {
        const char* Name;
        int Type;
        const char* Items;
        const char* Classes;
        bool Restricted;
        std::vector<int> CategoryIDs, ClassIDs;
        bool ClassListEmpty;
    } cases[] = {
        {"administrator, lists ignored", 2, "3", "5", false, {3}, {5}, false},
        {"teacher", 0, "3`7", "5`6`", true, {3, 7}, {5, 6}, false},
        {"student, no lists", 1, nullptr, nullptr, true, {}, {}, true},
        {"other type, a list of no numbers", 9, "x", "`", true, {-1}, {-1}, false},
    };
    // Counter behind the unique user names and display names of the cases.
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ++n;
        const int id = AddUser("u" + std::to_string(n), "用户" + std::to_string(n), c.Type, c.Items, c.Classes);
        const TUserRights rights = Read(id);
        EXPECT_TRUE(rights.SignedIn());
        EXPECT_EQ(rights.UserID, id);
        EXPECT_EQ(rights.UserType, c.Type);
        EXPECT_EQ(rights.UserName, "用户" + std::to_string(n));
        EXPECT_EQ(rights.Restricted(), c.Restricted);
        EXPECT_EQ(rights.CategoryIDs, c.CategoryIDs);
        EXPECT_EQ(rights.ClassIDs, c.ClassIDs);
        EXPECT_EQ(rights.ClassListEmpty(), c.ClassListEmpty);

        // The submission checks say the same as the rights, and nobody holds an id below 1.
        const TScorer scorer = ScorerOf(rights);
        EXPECT_EQ(scorer.UserID, id);
        EXPECT_EQ(scorer.ClassListEmpty, c.ClassListEmpty);
        for (long long category : {-1LL, 0LL, 3LL, 4LL, 7LL}) {
            EXPECT_EQ(scorer.AllowsCategory(category), rights.MayScoreCategory(category)) << category;
            // Only the teacher among the restricted users scores anything, and only its listed 3
            // and 7. The type 1 and type 9 users are refused every category, including the -1 that
            // the type 9 list parses to.
            EXPECT_EQ(rights.MayScoreCategory(category), !c.Restricted || (c.Type == 0 && (category == 3 || category == 7)))
                << category;
        }
        for (long long classId : {-1LL, 5LL, 6LL, 8LL})
            EXPECT_EQ(scorer.AllowsClass(classId), !c.Restricted || (c.Type == 0 && classId != -1 && classId != 8))
                << classId;
    }
}

TEST_F(RightsTest, GuestsAndVanishedUsers) {
    // The display name is left empty so the read has to fall back to the sign-in name.
    const int id = AddUser("gone", "", 0, "1", "1");
    EXPECT_EQ(Read(id).UserName, "gone") << "without a name, the sign-in name";
    // Once the row is deleted, the old id reads like 0 and a negative id: not signed in,
    // unrestricted, with UserID reset to 0.
    School.Execute("delete from User where UserID=" + std::to_string(id));
    for (int userId : {0, -3, id}) {
        SCOPED_TRACE(userId);
        const TUserRights rights = Read(userId);
        EXPECT_FALSE(rights.SignedIn());
        EXPECT_FALSE(rights.Restricted()) << "a guest sees what everyone sees";
        EXPECT_EQ(rights.UserID, 0);
    }
}

// A hidden category's marks of the classes off a limited reader's list never leave the school layer.
TEST_F(RightsTest, WeeklyReadersWithholdForeignMarksOfHiddenCategories) {
    const int own = School.AddClass(kGrade7, 1, "一班");
    const int foreign = School.AddClass(kGrade7, 2, "二班");
    // The last argument false makes the category not visible, which is what switches masking on.
    const int hidden = School.AddCategory("晨检", 1, 8, false, false, false);
    // Both classes get one period 0 mark of 8 on Wednesday 2024-01-03.
    for (int classId : {own, foreign}) School.AddMark(hidden, kGrade7, classId, 0, 8, "2024-01-03");
    School.ReloadLists();
    // The teacher's class list holds only own, so foreign is the class off the list.
    const TUserRights teacher = Read(AddUser("wang", "王", 0, "1", std::to_string(own).c_str()));
    const TDate wednesday(2024, 1, 3);

    TSchoolContext school = Context();
    // Category 1 is visible and has no marks in this week, so nothing is masked and own's
    // Wednesday cell is empty too.
    for (int category : {hidden, 1}) {
        SCOPED_TRACE(category);
        const bool withheld = category == hidden;
        const TWeeklyTable table = ReadWeeklyTable(school, teacher, category, kGrade7, wednesday);
        ASSERT_EQ(table.Rows.size(), 2u);
        EXPECT_FALSE(table.Rows[0].Masked);
        EXPECT_EQ(table.Rows[1].Masked, withheld);
        // Days[2] is Wednesday (Monday is index 0). It holds own's single mark only in the hidden
        // category.
        EXPECT_EQ(table.Rows[0].Days[2].size(), withheld ? 1u : 0u);
        // The withheld row keeps its five weekday slots, all empty, so it lays out like any other
        // row.
        EXPECT_EQ(table.Rows[1].Days.size(), 5u);
        for (const auto& day : table.Rows[1].Days) EXPECT_TRUE(day.empty());

        // The app's week answers the same way, through parallel vectors indexed by class row.
        const TAppWeek week = ReadAppWeek(school, teacher, category, kGrade7, wednesday);
        ASSERT_EQ(week.Masked.size(), 2u);
        EXPECT_FALSE(week.Masked[0]);
        EXPECT_EQ(week.Masked[1], withheld);
        for (const auto& day : week.Days[1]) EXPECT_TRUE(day.empty());
    }
    // An administrator and a guest are handed every class's marks.
    for (const TUserRights& reader : {Read(AddUser("admin", "管理员", 2, nullptr, nullptr)), TUserRights{}}) {
        const TWeeklyTable table = ReadWeeklyTable(school, reader, hidden, kGrade7, wednesday);
        EXPECT_FALSE(table.Rows[1].Masked);
        EXPECT_EQ(table.Rows[1].Days[2].size(), 1u);
    }
}

}  // namespace
}  // namespace orvanta
