// Submissions the real server refuses, on the site's route and the app's: posts too big or naming a
// class twice (refused without waiting for the main connection's lock), numbers in any other form
// than plain decimals, and scores off the scale of their category. A refused post stores nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scoring_fragment_parts.h"
#include "web_server_fixture.h"

namespace orvanta::test {
namespace {

constexpr int kGrade7 = 10;
constexpr int kExercise = 1;    // 课间操, per day; 0-100 here
constexpr int kEyes = 2;        // 眼保健操, per day; a drop-down of 1-5 here
constexpr int kDiscipline = 7;  // 课堂纪律, per period; stars 1-5
constexpr const char* kDay = "2024-03-05";

using TFields = std::vector<std::pair<std::string, std::string>>;

class SubmissionRefusalsTest : public TWebServerTest {
protected:
    void SetUp() override {
        TWebServerTest::SetUp();
        for (int no = 1; no <= 3; ++no) Classes.push_back(School.AddClass(kGrade7, no, std::to_string(no) + "班"));
        School.Execute("update Category set ScoreSchemeID=1 where CategoryID=" + std::to_string(kExercise));
        School.Execute("update Category set ScoreSchemeID=2 where CategoryID=" + std::to_string(kEyes));
        EvenTextBox = School.AddCategory("双数", School.AddScheme("双数", 0, 0, 10, 2), 8, false, false, true);
        Rules = School.AddCategory("卫生", 3, 9, true, false, true);
        for (int n = 1; n <= 3; ++n) School.AddStandard(Rules, 3, "细则" + std::to_string(n), n);  // stars 1-5
        School.ReloadLists();
        School.AddUser("admin", "管理员", 2, "pw");
        const THttpReply signedIn = Post("/AuthorizeUser", "Username=admin&Password=pw");
        ASSERT_EQ(signedIn.Bytes, "Default.htm");
        Admin = SessionCookie(signedIn);
    }

    std::string Score(std::size_t index) const { return "txtClassScore-" + std::to_string(Classes.at(index)); }
    // The site's reply, or the app's without its signed-in digit (which must be 0).
    std::string Submit(const std::string& body, bool app) {
        const std::string reply = Post(app ? "/APP_PostMark" : "/PostClassMark", body, Admin).Bytes;
        if (!app) return reply;
        EXPECT_EQ(reply.empty() ? ' ' : reply.back(), '0') << reply;
        return reply.substr(0, reply.size() - 1);
    }
    long long Marks() { return School.QueryInt("select count(*) from Mark"); }

    std::vector<int> Classes;
    int EvenTextBox = 0, Rules = 0;
    std::string Admin;
};

// Holds the main connection's lock from the test thread, as a long submission of another request would.
class TLockHeld {
public:
    explicit TLockHeld(TSQLite3DB& connection) : Connection_(connection) { Connection_.Lock(); }
    ~TLockHeld() { Release(); }
    void Release() {
        if (Held_) Connection_.Unlock();
        Held_ = false;
    }

private:
    TSQLite3DB& Connection_;
    bool Held_ = true;
};

TEST_F(SubmissionRefusalsTest, OversizedAndRepeatedPostsAreRefusedWithoutWaitingForTheLock) {
    const std::string head = "seed=1&selCategory=1&selPeriod=0&txtCreateDate=" + std::string(kDay);
    // As many class fields as fit into the largest body the server reads, naming the classes over and over.
    std::string huge = head;
    for (std::size_t k = 0;; ++k) {
        const std::string field = "&" + Score(k % Classes.size()) + "=" + std::to_string(50 + k % 50);
        if (huge.size() + field.size() > 1024 * 1024) break;
        huge += field;
    }
    const std::string valid = head + "&" + Score(0) + "=70&" + Score(1) + "=71";
    const int inactive = School.AddClass(kGrade7, 9, "停用", false);
    struct TCase {
        const char* Name;
        std::string Body;
        bool App;
    } cases[] = {
        {"one class more than the school has active", valid + "&" + Score(2) + "=72&txtClassScore-" +
                                                          std::to_string(inactive) + "=73", false},
        {"a class named twice", valid + "&" + Score(0) + "=75", false},
        {"a class named twice, once blank", valid + "&" + Score(1) + "=", false},
        {"the largest body, the classes over and over", huge, false},
        {"app: a class named twice", valid + "&" + Score(1) + "=75", true},
        {"app: the largest body", huge, true},
    };

    TLockHeld lock(State().MainDb->Connection());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto reply = std::async(std::launch::async, [&] { return Submit(c.Body, c.App); });
        // Generous: a refusal needs no lock, so only a server that waits for it would take this long.
        ASSERT_EQ(reply.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "waited for the lock";
        EXPECT_EQ(reply.get(), "804");
    }
    // A post that may be stored does wait for the lock, and is stored once it is free.
    auto stored = std::async(std::launch::async, [&] { return Submit(valid, false); });
    EXPECT_EQ(stored.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    lock.Release();
    EXPECT_EQ(stored.get(), "800");
    EXPECT_EQ(Marks(), 2);
    EXPECT_EQ(Count(ReadLogText(State()), "，答复 804"), std::size(cases));
}

// Each case changes one field of a post that is stored as it is: category 1 (0-100), period 0, a day
// of 2024 and one class scored 7. Text without any digit keeps its old meaning (a missing category,
// period 0, today); digits in any other form than plain decimal are refused with the field's reply.
TEST_F(SubmissionRefusalsTest, NumbersThatAreNotPlainDecimalsAreRefusedWithTheirFieldsReply) {
    const std::string today = School.QueryText("select date('now','localtime')");
    const std::string c1 = std::to_string(Classes[0]);
    struct TCase {
        std::string Field;
        std::optional<std::string> Value;  // nothing: the field is left out
        const char* Reply;
        std::string Day = kDay;  // of the stored mark
    } cases[] = {
        {"selCategory", "0x1", "801"},
        {"selCategory", "+1", "801"},
        {"selCategory", "1.0", "801"},
        {"selCategory", "0x7fffffffffffffff", "801"},
        {"selCategory", "99999999999999999999", "801"},
        {"selCategory", "9999", "801"},
        {"selCategory", "abc", "801"},
        {"selCategory", std::nullopt, "801"},
        {"selCategory", " 1 ", "800"},
        {"selPeriod", "-9223372036854775808", "805"},
        {"selPeriod", "+0", "805"},
        {"selPeriod", "0x0", "805"},
        {"selPeriod", "1", "805"},
        {"selPeriod", "abc", "800"},
        {"selPeriod", std::nullopt, "800"},
        {"txtClassScore-%2B" + c1, "7", "804"},  // names go into the body as they are: "+" encoded
        {"txtClassScore-0" + c1, "7", "800"},
        {"txtClassScore-99999999999999999999", "7", "804"},
        {"txtClassScore-abc", "7", "804"},
        {"txtClassScore-" + c1, "0x10", "805"},
        {"txtClassScore-" + c1, "+7", "805"},
        {"txtClassScore-" + c1, "7.0", "805"},
        {"txtClassScore-" + c1, "7e0", "805"},
        {"txtClassScore-" + c1, "seven", "805"},
        {"txtClassScore-" + c1, "999", "805"},
        {"txtClassScore-" + c1, "-1", "805"},
        {"txtCreateDate", "0001-01-01", "805"},
        {"txtCreateDate", "1899-12-31", "805"},
        {"txtCreateDate", "2201-01-01", "805"},
        {"txtCreateDate", "9999-12-31", "805"},
        {"txtCreateDate", "1900-01-01", "800", "1900-01-01"},
        {"txtCreateDate", "2200-12-31", "800", "2200-12-31"},
        {"txtCreateDate", "gestern", "800", today},
        {"txtCreateDate", "2024-13-45", "800", today},
    };
    for (const bool app : {false, true}) {
        for (const TCase& c : cases) {
            const std::string& field = c.Field;
            SCOPED_TRACE((app ? "app: " : "site: ") + field + "=" + c.Value.value_or("(left out)"));
            TFields fields{{"selCategory", "1"}, {"selPeriod", "0"}, {"txtCreateDate", kDay}, {Score(0), "7"}};
            if (field.rfind("txtClassScore-", 0) == 0) fields.pop_back();
            bool replaced = false;
            for (auto& [name, value] : fields)
                if (name == field) value = *c.Value, replaced = true;
            if (!c.Value) std::erase_if(fields, [&](const auto& pair) { return pair.first == field; });
            else if (!replaced) fields.emplace_back(field, *c.Value);

            EXPECT_EQ(Submit(FormBody(fields), app), c.Reply);
            const bool saved = std::string(c.Reply) == "800";
            EXPECT_EQ(Marks(), saved ? 1 : 0);
            // A day is stored as the Julian day of its local midnight, read back the same way.
            if (saved) {
                EXPECT_EQ(School.QueryText("select date(CreateDate)||'/'||Period||'/'||ClassID||'/'||Score from Mark"),
                          School.QueryText("select date('" + c.Day + "','localtime')") + "/0/" + c1 + "/7.0");
            }
            School.Execute("delete from Mark");
        }
    }
}

TEST_F(SubmissionRefusalsTest, PeriodsOfAPerPeriodCategory) {
    for (const auto& [period, reply] : std::vector<std::pair<const char*, const char*>>{
             {"0", "805"}, {"1", "800"}, {"12", "800"}, {"13", "805"}, {"", "805"}}) {
        SCOPED_TRACE(period);
        EXPECT_EQ(Submit(FormBody({{"selCategory", std::to_string(kDiscipline)},
                                   {"selPeriod", period},
                                   {"txtCreateDate", kDay},
                                   {Score(0), "3"}}),
                         false),
                  reply);
        EXPECT_EQ(Marks(), std::string(reply) == "800" ? 1 : 0);
        School.Execute("delete from Mark");
    }
}

// Only the page's script checked the scale; now the server does, for any client.
TEST_F(SubmissionRefusalsTest, ScoresOffTheirSchemeAreRefusedPerKindOfScheme) {
    struct TCase {
        const char* Name;
        int Category;
        const char* Score;
        std::optional<std::string> Detail;
        const char* Reply;
    } cases[] = {
        {"text box 0-10 in steps of 2: on the scale", EvenTextBox, "8", {}, "800"},
        {"text box: off the step", EvenTextBox, "7", {}, "805"},
        {"text box: above the top", EvenTextBox, "12", {}, "805"},
        {"text box: the top of every average", EvenTextBox, "999", {}, "805"},
        {"text box: below the bottom", EvenTextBox, "-2", {}, "805"},
        {"drop-down 1-5: the top", kEyes, "5", {}, "800"},
        {"drop-down: above the top", kEyes, "6", {}, "805"},
        {"drop-down: below the bottom", kEyes, "0", {}, "805"},
        {"three rules of 1-5: all at the top", Rules, "15", "5`5`5", "800"},
        {"rules: one left empty", Rules, "8", "5``3", "800"},
        {"rules: no detail, the score within the sums", Rules, "15", {}, "800"},
        {"rules: the score above the sum of the tops", Rules, "16", {}, "805"},
        {"rules: a rule above its scale", Rules, "15", "6`5`4", "805"},
        {"rules: the score is not the detail's sum", Rules, "12", "5`5`5", "805"},
        {"rules: a part too many", Rules, "3", "1`1`1`", "805"},
        {"rules: a part that is no number", Rules, "10", "5`5`x", "805"},
    };
    for (const bool app : {false, true}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(app ? "app: " : "site: ") + c.Name);
            TFields fields{{"selCategory", std::to_string(c.Category)},
                           {"CategoryDetailed", c.Detail ? "1" : "0"},
                           {"txtCreateDate", kDay},
                           {Score(0), c.Score}};
            if (c.Detail) fields.emplace_back("txtClassScoreDetail-" + std::to_string(Classes[0]), *c.Detail);
            fields.emplace_back(Score(1), "");  // a blank beside it changes nothing
            EXPECT_EQ(Submit(FormBody(fields), app), c.Reply);
            const bool saved = std::string(c.Reply) == "800";
            EXPECT_EQ(Marks(), saved ? 1 : 0);
            if (saved) {
                EXPECT_EQ(School.QueryText("select Score||'/'||ifnull(ScoreDetail,'-') from Mark"),
                          std::string(c.Score) + ".0/" + c.Detail.value_or("-"));
            }
            School.Execute("delete from Mark");
        }
    }
}

}  // namespace
}  // namespace orvanta::test
