// The app's JSON replies (version, weekly marks, scoring screen), built through the web service
// against a real school database and read back with a JSON parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "school_fixture.h"
#include "web/web_service.h"

namespace orvanta {
namespace {

using nlohmann::ordered_json;

// Posted as GradeID "10" in the home requests and expected as the GradeID of the first GradeList
// entry.
constexpr int kGrade7 = 10;     // 初一
constexpr int kExercise = 1;    // 课间操, per day, scheme 星级
constexpr int kDiscipline = 7;  // 课堂纪律, per period

// Adds the pairs in the order listed, so each test's posted fields reach the service exactly as
// written in its table.
TRequestParams Params(const std::vector<std::pair<std::string, std::string>>& pairs) {
    TRequestParams params;
    for (const auto& [name, value] : pairs) params.Add(name, value);
    return params;
}

// Splits "NNN{...}" into the code and the parsed object (keys kept in their written order).
ordered_json Parse(const std::string& reply, const std::string& code) {
    // EXPECT rather than ASSERT: a wrong three-digit code is reported but the rest is still
    // parsed. Text that is not JSON makes parse throw, and gtest reports that as a failure of the
    // test.
    EXPECT_EQ(reply.substr(0, 3), code) << reply;
    return ordered_json::parse(reply.substr(3));
}

// ordered_json keeps insertion order, so the returned list checks the order in which the service
// wrote the keys, not only that they are present.
std::vector<std::string> Keys(const ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// Counts a single character; the tests use it for the backtick separators of a Score field.
std::size_t Count(const std::string& text, char c) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), c)); }

class AppJsonTest : public ::testing::Test {
protected:
    // The master user is created first so its id can be passed to Class1, which also gets 45
    // students. Class2's name holds a quote and a backslash to exercise escaping. The grade-11
    // class keeps grade 10 at two classes. The term from 2023-09-01 to 2024-01-20 supplies the
    // week list. ReloadLists runs last so the service sees every insert.
    AppJsonTest() : Service(School.State(), "Default") {
        const int master = School.AddUser("wang", "王\"老师", 0);
        Class1 = School.AddClass(kGrade7, 1, "一班", true, master, 0, 45);
        Class2 = School.AddClass(kGrade7, 2, "二\"班\\", true);
        School.AddClass(kGrade7 + 1, 1, "初二一班", true);
        School.AddAnnual("2023-2024学年", "2023-09-01", "2024-01-20");
        School.ReloadLists();
    }

    test::TSchoolFixture School;
    TWebService Service;
    int Class1 = 0, Class2 = 0;
};

// The offline reply is compared byte for byte. For the online one only the flag and the key order
// are checked.
TEST_F(AppJsonTest, VersionReplyIsFixedApartFromTheOnlineFlag) {
    EXPECT_EQ(Service.BuildAppVersion(false),
              "105{\"server\":{\"id\":\"Orvanta\",\"online\":\"0\",\"advanced\":\"0\",\"version\":\"2.0\"}}");
    const ordered_json reply = Parse(Service.BuildAppVersion(true), "105");
    EXPECT_EQ(reply["server"]["online"], "1");
    EXPECT_EQ(Keys(reply["server"]), (std::vector<std::string>{"id", "online", "advanced", "version"}));
}

// 2024-01-03 is a Wednesday, so DayIndex is 3. WeekIndex 18 is the zero-based position of the week
// starting 2024-01-01 in WeekList.
TEST_F(AppJsonTest, HomeOnWednesdayGivesDayIndexWeekIndexAndFiveDayScores) {
    School.AddMark(kExercise, kGrade7, Class1, 0, 8, "2024-01-02");
    School.AddMark(kExercise, kGrade7, Class1, 0, 7, "2024-01-03");
    School.AddMark(kExercise, kGrade7, Class1, 0, 8.5, "2024-01-03");  // the later mark of the day counts
    School.AddMark(kExercise, kGrade7, Class1, 3, 1, "2024-01-04");    // a period: not a per-day mark
    const std::string raw = Service.BuildAppHome(
        0, Params({{"GradeID", "10"}, {"CategoryID", "1"}, {"CreateDate", "2024-01-03"}}));
    // rfind(prefix, 0) returns 0 only when the raw reply starts with the prefix. This pins the
    // exact spelling and order of Params before any parsing.
    EXPECT_EQ(raw.rfind(std::string("102{\"Params\":{\"UnitName\":\"朗木班级评分在线\",\"Online\":\"0\",\"Optional\":\"0\","
                          "\"MaxDayPerWeek\":\"5\",\"DayIndex\":\"3\",\"WeekIndex\":\"18\"},\"ItemList\":[{"),
                        0),
              0u)
        << raw;
    const ordered_json reply = Parse(raw, "102");
    EXPECT_EQ(Keys(reply), (std::vector<std::string>{"Params", "ItemList", "GradeList", "WeekList", "ClassList"}));
    EXPECT_EQ(Keys(reply["Params"]), (std::vector<std::string>{"UnitName", "Online", "Optional", "MaxDayPerWeek",
                                                                "DayIndex", "WeekIndex"}));
    EXPECT_EQ(reply["Params"]["DayIndex"], "3");
    EXPECT_EQ(reply["Params"]["WeekIndex"], "18");

    // Weeks begin on Monday 2023-08-28, the week of the term's first day. The term ends
    // 2024-01-20, in the week starting 2024-01-15, which is 140 days (20 weeks) later, giving 21
    // entries. Entry 18 starts 2024-01-01.
    ASSERT_EQ(reply["WeekList"].size(), 21u);
    EXPECT_EQ(reply["WeekList"][0].dump(), R"({"NO":"1","FirstDate":"2023-08-28"})");
    EXPECT_EQ(reply["WeekList"][18]["FirstDate"], "2024-01-01");

    ASSERT_EQ(reply["ClassList"].size(), 2u);
    EXPECT_EQ(Keys(reply["ClassList"][0]),
              (std::vector<std::string>{"ClassID", "Name", "GradeID", "NO", "StudentNumber", "MasterID", "MonitorID",
                                        "MasterName", "MonitorName", "Score"}));
    // Five fields, Monday to Friday, joined by backticks. Monday is empty, Tuesday is 8, and
    // Wednesday is 8.5 over the earlier 7. Thursday is empty because its mark has period 3, and
    // Friday is empty.
    EXPECT_EQ(reply["ClassList"][0]["Score"], "`8`8.5``");
    EXPECT_EQ(reply["ClassList"][0]["StudentNumber"], "45");
    EXPECT_EQ(reply["ClassList"][0]["MasterName"], "王\"老师");
    // Every class, marked or not, carries MaxDayPerWeek 5 fields and so 4 separators.
    for (const auto& item : reply["ClassList"]) EXPECT_EQ(Count(item["Score"].get<std::string>(), '`'), 4u);

    ASSERT_EQ(reply["GradeList"].size(), 6u);
    EXPECT_EQ(reply["GradeList"][0].dump(), R"({"GradeID":"10","Name":"初一","ViewIndex":"1"})");
    EXPECT_EQ(reply["ItemList"][0].dump(),
              R"({"CategoryID":"1","Name":"课间操","ViewIndex":"1","Detailed":"1","Optional":"0","Visibled":"1"})");
}

// 2024-01-07 is a Sunday, giving DayIndex 7. That week's Friday marks fill the fifth field as
// period-score pairs separated by a space, and the period-0 mark is left out.
TEST_F(AppJsonTest, HomePerPeriodCategoryListsPeriodsAndSignedInIsOnline) {
    School.AddMark(kDiscipline, kGrade7, Class1, 1, 8, "2024-01-05");
    School.AddMark(kDiscipline, kGrade7, Class1, 3, 9, "2024-01-05");
    School.AddMark(kDiscipline, kGrade7, Class1, 0, 2, "2024-01-05");  // period 0: not a per-period mark
    const ordered_json reply = Parse(
        Service.BuildAppHome(1, Params({{"GradeID", "10"}, {"CategoryID", "7"}, {"CreateDate", "2024-01-07"}})), "102");
    // The signed-in user 1 makes Online "1", where the other tests pass 0.
    EXPECT_EQ(reply["Params"]["Online"], "1");
    EXPECT_EQ(reply["Params"]["Optional"], "1");
    EXPECT_EQ(reply["Params"]["DayIndex"], "7");
    EXPECT_EQ(reply["ClassList"][0]["Score"], "````1-8 3-9");
}

// 2025-06-04 lies outside the 2023-2024 term, so WeekIndex is -1 and WeekList is empty. With no
// GradeID or CategoryID posted, grade 10 and category 1 are still used, so Class2's mark of Monday
// 2025-06-02 shows in the first field.
TEST_F(AppJsonTest, HomeWithoutTermHasNoWeeksAndDefaultsToFirstCategoryAndGrade) {
    School.AddMark(kExercise, kGrade7, Class2, 0, 4, "2025-06-02");
    const std::string raw = Service.BuildAppHome(0, Params({{"CreateDate", "2025-06-04"}}));
    EXPECT_NE(raw.find("\"WeekIndex\":\"-1\"},"), std::string::npos) << raw;
    EXPECT_NE(raw.find(",\"WeekList\":[],\"ClassList\":[{"), std::string::npos) << raw;
    const ordered_json reply = Parse(raw, "102");
    ASSERT_EQ(reply["ClassList"].size(), 2u);
    EXPECT_EQ(reply["ClassList"][1]["Score"], "4````");
    EXPECT_EQ(reply["ClassList"][1]["Name"], "二\"班\\");
    // The raw text holds the JSON escapes, while the parsed value checked above is the stored name
    // again.
    EXPECT_NE(raw.find("\"Name\":\"二\\\"班\\\\\""), std::string::npos) << "quote and backslash escaped";
}

// The added category takes id 8 and comes last among eight items, with a star after its name and
// Visibled "0". A <BR> in a grade name is sent as a newline.
TEST_F(AppJsonTest, HiddenCategoryIsListedWithAStarAndNamesWithBreaksBecomeNewlines) {
    School.AddCategory("隐藏项", 3, 0, false, false, false);
    School.Execute("update Grade set Name='初<BR>一' where GradeID=10");
    School.ReloadLists();
    const ordered_json reply = Parse(Service.BuildAppHome(0, Params({{"CreateDate", "2024-01-03"}})), "102");
    const auto& items = reply["ItemList"];
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[7].dump(),
              R"({"CategoryID":"8","Name":"隐藏项*","ViewIndex":"0","Detailed":"0","Optional":"0","Visibled":"0"})");
    EXPECT_EQ(reply["GradeList"][0]["Name"], "初\n一");
}

// No date is posted, so today's marks count. The period-2 mark is left out because category 1 is
// scored per day, and the second class, without a mark, gets an empty Score.
TEST_F(AppJsonTest, MarkDefaultsToFirstCategoryAndGradeWithPeriodZero) {
    School.AddMark(kExercise, kGrade7, Class1, 0, 4, TDate::Today().Iso());
    School.AddMark(kExercise, kGrade7, Class1, 2, 1, TDate::Today().Iso());
    const std::string raw = Service.BuildAppMark(0, TRequestParams());
    EXPECT_EQ(raw.rfind(std::string("104{\"Params\":{\"MaxPeriodPerDay\":\"12\",\"Optional\":\"0\","
                                             "\"SubMark\":\"0\"},\"ItemList\":[{\"CategoryID\":\"1\""),
                        0),
              0u)
        << raw;
    const ordered_json reply = Parse(raw, "104");
    EXPECT_EQ(Keys(reply), (std::vector<std::string>{"Params", "ItemList", "GradeList", "ScoreScheme", "ClassList"}));
    // Category 1's scheme 3 is sent whole, with every value as a string.
    EXPECT_EQ(reply["ScoreScheme"].dump(),
              R"({"ScoreSchemeID":"3","Name":"星级","ControlType":"2","Min":"1","Max":"5","Step":"1","Tag":""})");
    ASSERT_EQ(reply["ClassList"].size(), 2u);
    EXPECT_EQ(reply["ClassList"][0]["Score"], "4");
    EXPECT_EQ(reply["ClassList"][1]["Score"], "");
}

TEST_F(AppJsonTest, MarkPeriodFollowsTheCategory) {
    School.AddMark(kDiscipline, kGrade7, Class1, 1, 4, "2024-01-03");
    School.AddMark(kDiscipline, kGrade7, Class1, 3, 5, "2024-01-03");
    School.AddMark(kExercise, kGrade7, Class1, 0, 3, "2024-01-03");
    // Each row gives the posted fields, the Optional flag expected for the category and the first
    // class's expected Score.
    struct TCase {
        std::vector<std::pair<std::string, std::string>> Post;
        const char* Optional;
        const char* Score;
    } cases[] = {
        {{{"CategoryID", "7"}, {"CreateDate", "2024-01-03"}}, "1", "4"},                    // period 0 becomes 1
        {{{"CategoryID", "7"}, {"Period", "3"}, {"CreateDate", "2024-01-03"}}, "1", "5"},
        {{{"CategoryID", "1"}, {"Period", "3"}, {"CreateDate", "2024-01-03"}}, "0", "3"},   // per day: period 0
        {{{"CategoryID", "1"}, {"Period", "3"}, {"CreateDate", "2024-01-04"}}, "0", ""},    // a day without marks
    };
    for (const TCase& c : cases) {
        const ordered_json reply = Parse(Service.BuildAppMark(0, Params(c.Post)), "104");
        EXPECT_EQ(reply["Params"]["Optional"], c.Optional);
        EXPECT_EQ(reply["ClassList"][0]["Score"], c.Score);
    }

    // The first category of the list decides when none is posted.
    School.Execute("update Category set ViewIndex=0 where CategoryID=7");
    School.ReloadLists();
    const ordered_json reply = Parse(Service.BuildAppMark(0, Params({{"CreateDate", "2024-01-03"}})), "104");
    EXPECT_EQ(reply["ItemList"][0]["CategoryID"], "7");
    EXPECT_EQ(reply["Params"]["Optional"], "1");
    EXPECT_EQ(reply["ClassList"][0]["Score"], "4");
}

// Scheme 99 does not exist, so the default scheme is written in full. GradeID 11 narrows ClassList
// to the single grade-11 class.
TEST_F(AppJsonTest, MarkWithUnknownSchemeGivesTheDefaultSchemeExactly) {
    const int category = School.AddCategory("无方案", 99, 0, true, false, true);
    School.ReloadLists();
    const std::string raw =
        Service.BuildAppMark(0, Params({{"CategoryID", std::to_string(category)}, {"GradeID", "11"}}));
    EXPECT_NE(raw.find(",\"ScoreScheme\":{\"ScoreSchemeID\":\"0\",\"Name\":\"默认\",\"ControlType\":\"0\",\"Min\":\"0\","
                       "\"Max\":\"100\",\"Step\":\"1\",\"Tag\":\"\"},\"ClassList\":[{\"ClassID\""),
              std::string::npos)
        << raw;
    const ordered_json reply = Parse(raw, "104");
    EXPECT_EQ(reply["ClassList"].size(), 1u);
    EXPECT_EQ(reply["ClassList"][0]["Name"], "初二一班");

    // With an unknown category and grade, Params keeps both flags at "0", the default scheme is
    // still sent and ClassList is empty.
    const ordered_json unknown = Parse(Service.BuildAppMark(0, Params({{"CategoryID", "500"}, {"GradeID", "500"}})), "104");
    EXPECT_EQ(unknown["Params"].dump(), R"({"MaxPeriodPerDay":"12","Optional":"0","SubMark":"0"})");
    EXPECT_EQ(unknown["ScoreScheme"]["Name"], "默认");
    EXPECT_TRUE(unknown["ClassList"].empty());
}

// A standard under the category turns SubMark to "1". The scheme name's quote is escaped in the
// JSON text, and its backtick-separated labels pass unchanged as Tag.
TEST_F(AppJsonTest, MarkSchemeWithLabelsAndSubMarkWithRules) {
    const int scheme = School.AddScheme("等\"级", 1, 1, 5, 1, "差`中`好");
    const int category = School.AddCategory("卫生检查", scheme, 0, true, false, true);
    School.AddStandard(category, scheme, "地面", 1);
    School.ReloadLists();
    const ordered_json reply = Parse(Service.BuildAppMark(0, Params({{"CategoryID", std::to_string(category)}})), "104");
    EXPECT_EQ(reply["Params"]["SubMark"], "1");
    EXPECT_EQ(reply["ScoreScheme"].dump(), "{\"ScoreSchemeID\":\"" + std::to_string(scheme) +
                                               "\",\"Name\":\"等\\\"级\",\"ControlType\":\"1\",\"Min\":\"1\","
                                               "\"Max\":\"5\",\"Step\":\"1\",\"Tag\":\"差`中`好\"}");
}

}  // namespace
}  // namespace orvanta
