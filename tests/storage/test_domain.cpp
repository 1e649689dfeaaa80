// Domain helpers that work on the in-memory lists alone.
#include <gtest/gtest.h>

#include "storage/domain.h"

namespace orvanta {
namespace {

TEST(IntList, ReadsSeparatedIntegers) {
    struct Case {
        const char* Text;
        bool Sort;
        std::vector<int> Expected;
    } cases[] = {
        {"3`1`2", true, {1, 2, 3}}, {"3`1`2", false, {3, 1, 2}}, {"`5", true, {-1, 5}}, {"x`4", true, {-1, 4}},
        {"3``x", true, {-1, -1, 3}}, {"", true, {}}, {"7`", true, {7}}, {"12", true, {12}},
    };
    for (const Case& c : cases) EXPECT_EQ(TIntList(c.Text, c.Sort).Items(), c.Expected) << c.Text;
    TIntList list("5`9", true);
    EXPECT_EQ(list.IndexOf(9), 1);
    EXPECT_EQ(list.IndexOf(4), -1);
}

TGradeList Grades() {
    TGradeList grades;
    grades.Add({10, "初一", 3, 1, true});
    return grades;
}

TEST(ClassDisplayName, FollowsTheNameStyle) {
    const TGradeList grades = Grades();
    EXPECT_EQ(ClassDisplayName(grades, 1, 10, "", "3", true, "实验班"), "初一(3)班");
    EXPECT_EQ(ClassDisplayName(grades, 2, 10, "", "3", true, "实验班"), "实验班");
    EXPECT_EQ(ClassDisplayName(grades, 0, 10, "", "3", true, "实验班"), "初一(3)班<br>实验班");
    EXPECT_EQ(ClassDisplayName(grades, 0, 0, "高一", "3", false, "实验班"), "高一(3)班\r\n实验班");
    EXPECT_EQ(ClassDisplayName(grades, 1, 99, "高一", "3", false, "x"), "(3)班");
}

struct Lists {
    TCategoryList Categories;
    TScoreSchemeList Schemes;
    TScoreStandardList Standards;
    Lists() {
        Categories.Add({1, 0, "卫生", 3, 1, true, false, true});
        Categories.Add({2, 0, "课间操", 1, 2, false, false, true});
        Categories.Add({3, 0, "无方案", 42, 3, true, false, true});
        Categories.Add({4, 0, "零步长", 5, 4, true, false, true});
        Schemes.Add({1, "整数", 0, 0, 100, 1, "", ""});
        Schemes.Add({3, "星级", 2, 1, 5, 1, "", ""});
        Schemes.Add({5, "零步长", 0, 0, 10, 0, "", ""});
        Standards.Add({1, 1, 3, "地面", 1});
        Standards.Add({2, 2, 3, "队列", 1});
    }
};

TEST(ScoreCheck, FollowsTheCategorysScheme) {
    const Lists l;
    struct Case {
        int Category;
        long long Score;
        bool Allowed;
    } cases[] = {{1, 0, false}, {1, 6, false}, {1, 3, true}, {2, 100, true}, {2, 101, false},
                 {3, 3, false}, {99, 3, false}, {4, 7, true}, {4, 11, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsScoreAllowed(l.Categories, l.Schemes, c.Category, c.Score), c.Allowed)
            << c.Category << " " << c.Score;
}

TEST(ScoreCheck, DetailRulesCountOnlyForDetailedCategories) {
    const Lists l;
    EXPECT_TRUE(HasScoreStandards(l.Categories, l.Standards, 1));
    EXPECT_FALSE(HasScoreStandards(l.Categories, l.Standards, 2));  // has a rule but is not detailed
    EXPECT_FALSE(HasScoreStandards(l.Categories, l.Standards, 3));  // detailed without rules
    EXPECT_FALSE(HasScoreStandards(l.Categories, l.Standards, 99));
}

TEST(Snapshot, ReadersKeepTheirListAcrossAReload) {
    TSnapshot<TGradeList> snapshot;
    auto grades = std::make_shared<TGradeList>(Grades());
    snapshot.Set(grades);
    auto held = snapshot.Get();
    snapshot.Set(std::make_shared<TGradeList>());
    EXPECT_EQ(held->Count(), 1u);
    EXPECT_EQ(snapshot.Get()->Count(), 0u);
}

TEST(DomainTexts, ConstantTextTables) {
    EXPECT_EQ(UserTypeNames, (std::vector<std::string>{"教师", "学生", "管理员"}));
    EXPECT_EQ(ControlTypeNames, (std::vector<std::string>{"文本框", "下拉框", "星级评分条"}));
}

}  // namespace
}  // namespace orvanta
