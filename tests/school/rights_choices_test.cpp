// What the console offers as a user's rights, against a real school database: the same categories and
// classes in the same order as the scoring form of an administrator, the stored form of the lists as
// the rights read it back, the names a stored list reads as, and an administrator's password reset.
#include "school/rights_choices.h"

#include <gtest/gtest.h>

#include "base/password_hash.h"
#include "school/password_reset.h"
#include "school/rights.h"
#include "school/scoring_form.h"
#include "school_fixture.h"

namespace orvanta {
namespace {

constexpr int kGrade7 = 10, kGrade8 = 11, kGrade10 = 13;  // 初一, 初二, 高一
constexpr int kHiddenGrade = 4;                           // 一年级, not shown on the site

// Context bundles the database, lists and layout as ReadScoringForm takes them. Ids flattens the
// choices group by group, in the order they are offered.
class RightsChoicesTest : public ::testing::Test {
protected:
    TSchoolContext Context() { return {School.Main(), School.State().Lists, School.State().Layout}; }
    std::vector<int> Ids(const TRightsChoices& choices) {
        std::vector<int> ids;
        for (const TRightsGroup& group : choices.Groups)
            for (const TRightsChoice& choice : group.Choices) ids.push_back(choice.ID);
        return ids;
    }
    TRightsChoices Categories() { return CategoryChoices(*School.State().Lists.Categories.Get()); }
    TRightsChoices Classes() {
        return ClassChoices(*School.State().Lists.Grades.Get(), *School.State().Lists.Classes.Get());
    }

    test::TSchoolFixture School;
};

// Categories come in one unnamed group, in the same order as the administrator's scoring form. The
// public ones come first, then the hidden ones, each with a detail saying which it is. A category
// made parent of others drops out.
TEST_F(RightsChoicesTest, CategoriesAreTheScoredOnesInTheScoringFormsOrder) {
    const int hidden = School.AddCategory("午检", 1, 2, false, false, false);
    const int first = School.AddCategory("升旗", 1, 0, false, false, true);
    const int parent = School.AddCategory("纪律", 1, 3, false, false, true);
    // The choices are built from the cached lists, so the changes made here only show after
    // ReloadLists.
    School.Execute("update Category set ParentID=" + std::to_string(parent) +
                   " where Name in ('集会纪律','课堂纪律')");
    School.ReloadLists();

    const TRightsChoices choices = Categories();
    ASSERT_EQ(choices.Groups.size(), 1u);
    EXPECT_EQ(choices.Groups[0].Name, "");
    EXPECT_EQ(choices.Titles, (std::vector<std::string>{"评分项目", "是否公开"}));
    TSchoolContext school = Context();
    const TUserRights administrator{1, kAdministratorUserType, "admin", {}, {}};
    const TScoringForm form = ReadScoringForm(school, administrator, 0, TDate(2024, 3, 5), 0);
    std::vector<int> formIds;
    for (const TCategoryChoice& choice : form.Categories) formIds.push_back(choice.CategoryID);
    EXPECT_EQ(Ids(choices), formIds);
    EXPECT_EQ(Ids(choices).front(), first);
    EXPECT_EQ(Ids(choices).back(), hidden) << "hidden ones come after the public ones";
    EXPECT_EQ(choices.Find(hidden)->Details, std::vector<std::string>{"不公开"});
    EXPECT_EQ(choices.Find(first)->Details, std::vector<std::string>{"公开"});
    EXPECT_EQ(choices.Find(parent), nullptr) << "a category that groups others is never scored";
}

// Classes are grouped by grade and listed by class number. Inactive classes are dropped, along
// with grades left with no active class. Unlike the scoring form, the rights also offer classes of
// a grade not shown on the site.
TEST_F(RightsChoicesTest, ClassesAreTheActiveOnesByGradeAndNumber) {
    const int teacher = School.AddUser("zhang", "张老师", 0);
    const int c72 = School.AddClass(kGrade7, 2, "二班", true, teacher);
    const int c71 = School.AddClass(kGrade7, 1, "一班");
    const int c10 = School.AddClass(kGrade10, 1, "理科班");
    (void)School.AddClass(kGrade8, 1, "停办班", false);
    const int hiddenGrade = School.AddClass(kHiddenGrade, 1, "小一班");
    School.ReloadLists();

    const TRightsChoices choices = Classes();
    EXPECT_EQ(choices.Titles, (std::vector<std::string>{"班级", "班级名称", "班主任"}));
    ASSERT_EQ(choices.Groups.size(), 3u) << "grades without an active class are left out";
    EXPECT_EQ(choices.Groups[0].Name, "一年级");
    EXPECT_EQ(choices.Groups[1].Name, "初一");
    EXPECT_EQ(choices.Groups[2].Name, "高一");
    EXPECT_EQ(Ids(choices), (std::vector<int>{hiddenGrade, c71, c72, c10}));
    // A choice's name is the grade name plus the class number. The class's own name and its head
    // teacher's name go in the details.
    EXPECT_EQ(choices.Find(c72)->Name, "初一(2)班");
    EXPECT_EQ(choices.Find(c72)->Details, (std::vector<std::string>{"二班", "张老师"}));

    // The scoring form lists the classes of the visible grades in the same order.
    TSchoolContext school = Context();
    const TUserRights administrator{1, kAdministratorUserType, "admin", {}, {}};
    const TScoringForm form = ReadScoringForm(school, administrator, 1, TDate(2024, 3, 5), 0);
    std::vector<int> formIds;
    for (const TFormGrade& grade : form.Grades)
        for (const TFormClass& item : grade.Classes) formIds.push_back(item.ClassID);
    EXPECT_EQ(formIds, (std::vector<int>{c71, c72, c10}));
}

// RightsListText joins keys with backquotes in first-seen order, dropping keys not above zero and
// repeats: {3, 0, -1, 3, 12} becomes "3`12". ReadRights reads that text back from both ItemList
// and ClassList, and kept rebuilds the same filter for comparison.
TEST_F(RightsChoicesTest, StoredListsReadBackAsTheRightsReadThem) {
    const struct {
        std::vector<int> Ids;
        std::string Stored;
    } cases[] = {
        {{}, ""},
        {{7}, "7"},
        {{7, 1, 3}, "7`1`3"},
        {{3, 0, -1, 3, 12}, "3`12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RightsListText(c.Ids), c.Stored);
        // Each case gets a new user, with a login made unique by the current count of users.
        const int id =
            School.AddUser("u" + std::to_string(School.QueryInt("select count(*) from User")), "某某", 0);
        // ?1 binds one value to both list columns.
        School.Main().Connection().Execute("update User set ItemList=?1,ClassList=?1 where UserID=?2",
                                           {TSqlParam(c.Stored), SqlInt(id)});
        TSchoolContext school = Context();
        const TUserRights rights = ReadRights(school, id);
        std::vector<int> kept;
        for (int each : c.Ids)
            if (each > 0 && std::find(kept.begin(), kept.end(), each) == kept.end()) kept.push_back(each);
        EXPECT_EQ(rights.CategoryIDs, kept) << c.Stored;
        EXPECT_EQ(rights.ClassIDs, kept) << c.Stored;
    }
}

// RightsListNames keeps the stored order and skips empty items, non-numbers, keys not among the
// choices, and inactive classes, since those are not offered. The names of what remains are joined
// with the Chinese enumeration comma.
TEST_F(RightsChoicesTest, AStoredListReadsAsTheNamesOfWhatItHolds) {
    const int c1 = School.AddClass(kGrade7, 1, "一班");
    const int c2 = School.AddClass(kGrade8, 3, "三班");
    const int gone = School.AddClass(kGrade8, 4, "停办", false);
    School.ReloadLists();
    const struct {
        std::string Stored;
        bool OfClasses;
        std::string Names;
    } cases[] = {
        {"", false, ""},
        {"7`x`1`999", false, "课堂纪律、课间操"},
        {"`1", false, "课间操"},
        {std::to_string(c2) + "`" + std::to_string(gone) + "`" + std::to_string(c1), true,
         "初二(3)班、初一(1)班"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        EXPECT_EQ(RightsListNames(c.Stored, c.OfClasses ? Classes() : Categories()), c.Names);
    }
}

// The reset stores the hash it is given as it is, so VerifyPassword accepts the new password
// against it. A key with no user returns false, and no transaction is left open afterwards.
TEST_F(RightsChoicesTest, AnAdministratorResetsAPasswordAsAHash) {
    const int id = School.AddUser("wang", "王老师", 0, "old password");
    const std::string hash = HashPassword("新的密码1234");
    ASSERT_TRUE(ResetUserPassword(School.Main(), id, hash));
    const std::string stored =
        School.QueryText("select Password from User where UserID=" + std::to_string(id));
    EXPECT_EQ(stored, hash);
    EXPECT_TRUE(VerifyPassword(stored, "新的密码1234"));
    EXPECT_FALSE(ResetUserPassword(School.Main(), id + 100, hash));
    EXPECT_FALSE(School.Main().Connection().InTransaction());
}

}  // namespace
}  // namespace orvanta
