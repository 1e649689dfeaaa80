// The checks of the console's user editor against a real school database: the user name's rules and
// uniqueness, the last administrator, the references that keep a user, and a new password typed twice.
#include "school/user_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "check_rows.h"
#include "school/user_accounts.h"
#include "school_fixture.h"

namespace orvanta {
namespace {

using test::Expected;
using test::Int;
using test::kNull;
using test::Shown;
using test::Txt;

// User types as the editor posts them. Any other value, or none at all, is refused with 请选择用户类型。
constexpr int kTeacher = 0, kStudent = 1, kAdministrator = 2;

class UserChecks : public ::testing::Test {
protected:
    UserChecks() {
        Admin = School.AddUser("admin", "管理员", kAdministrator);  // as the demo school names it
        Teacher = School.AddUser("wang", "王老师", kTeacher);
    }

    // A user row as the editor holds it; cases change it.
    static TEditedRow User(long long key, const TQueryValue& userName, const TQueryValue& name,
                           const TQueryValue& type) {
        // A key of -1 stands for a row not yet stored. The cases change only the user name, the
        // person's name and the type.
        return test::Row({{"UserID", Int(key)},
                          {"KeyWord", kNull},
                          {"UserType", type},
                          {"Username", userName},
                          {"Name", name},
                          {"Duty", kNull}});
    }

    TDBOrvanta& Db() { return School.Main(); }

    test::TSchoolFixture School;
    int Admin = 0, Teacher = 0;
};

// The name rules apply only to a name that changes: a stored name passes unchanged even when it is
// reserved or quoted, while renaming to such a name is checked. Names are trimmed before the empty
// and taken tests, so " wang " collides with wang, whereas Wang in another letter case passes
// here.
TEST_F(UserChecks, Post) {
    // A name from before the rules, with quotes in it.
    const int quoted = School.AddUser("O'Brien\"x", "引号", kStudent);
    School.AddUser("zhang", "张老师", kTeacher);
    // The messages the checks return. A case with nullptr expects the check to pass.
    const char* const kCharacters = "用户名须为2到20个字符，只能使用英文字母、数字、汉字和“.”“_”“-”。";
    const char* const kReserved = "该用户名为系统保留名称，不能使用。";
    struct TCase {
        const char* What;
        TEditedRow Row;
        const char* Message;
    } cases[] = {
        {"a new teacher", User(-1, Txt("li.ming"), Txt("李明"), Int(kTeacher)), nullptr},
        {"a new student with a Chinese user name", User(-1, Txt("学生_01"), Txt("张三"), Int(kStudent)),
         nullptr},
        {"no user name", User(-1, Txt("  "), Txt("李明"), Int(kTeacher)), "用户名不能为空。"},
        {"user name left empty", User(-1, kNull, Txt("李明"), Int(kTeacher)), "用户名不能为空。"},
        {"one character", User(-1, Txt("l"), Txt("李明"), Int(kTeacher)), kCharacters},
        {"21 characters", User(-1, Txt(std::string(21, 'a')), Txt("李明"), Int(kTeacher)), kCharacters},
        {"a blank inside", User(-1, Txt("li ming"), Txt("李明"), Int(kTeacher)), kCharacters},
        {"a Cyrillic letter",
         User(-1,
              Txt("\xd0\xb0"
                  "dmin2"),
              Txt("李明"), Int(kTeacher)),
         kCharacters},
        {"an apostrophe", User(-1, Txt("o'neil"), Txt("李明"), Int(kTeacher)), kCharacters},
        {"a reserved word", User(-1, Txt("Select"), Txt("李明"), Int(kTeacher)), kReserved},
        {"a reserved word in full-width letters", User(-1, Txt("ＡＤＭＩＮ"), Txt("李明"), Int(kTeacher)),
         kReserved},
        {"another account's name", User(-1, Txt(" wang "), Txt("王二"), Int(kTeacher)), "用户名已经存在。"},
        {"another account's name in other letter case, as signing in tells them apart",
         User(-1, Txt("Wang"), Txt("王二"), Int(kTeacher)), nullptr},
        {"a stored account keeps its name", User(Teacher, Txt("wang"), Txt("王老师"), Int(kTeacher)),
         nullptr},
        {"a stored name made before the rules stays",
         User(Admin, Txt("admin"), Txt("校长"), Int(kAdministrator)), nullptr},
        {"renaming to a reserved word", User(Teacher, Txt("admin"), Txt("王老师"), Int(kTeacher)), kReserved},
        {"renaming to another account's name", User(Teacher, Txt("zhang"), Txt("王老师"), Int(kTeacher)),
         "用户名已经存在。"},
        {"a stored name with quotes stays", User(quoted, Txt("O'Brien\"x"), Txt("引号"), Int(kStudent)),
         nullptr},
        {"taking a name with quotes is refused by the rules",
         User(Teacher, Txt("O'Brien\"x"), Txt("王老师"), Int(kTeacher)), kCharacters},
        {"no person's name", User(-1, Txt("li.ming"), Txt(" "), Int(kTeacher)), "姓名不能为空。"},
        {"no user type", User(-1, Txt("li.ming"), Txt("李明"), kNull), "请选择用户类型。"},
        {"user type 3", User(-1, Txt("li.ming"), Txt("李明"), Int(3)), "请选择用户类型。"},
        {"user type -1", User(-1, Txt("li.ming"), Txt("李明"), Int(-1)), "请选择用户类型。"},
        {"a new administrator", User(-1, Txt("li.ming"), Txt("李明"), Int(kAdministrator)), nullptr},
        {"the last administrator made a teacher", User(Admin, Txt("admin"), Txt("管理员"), Int(kTeacher)),
         "至少要保留一个管理员。"},
        {"a teacher made a student", User(Teacher, Txt("wang"), Txt("王老师"), Int(kStudent)), nullptr},
    };
    // Expected turns nullptr into the text Shown gives for a passing check, which
    // TheLastAdministrator compares directly as "passes".
    for (const auto& c : cases) EXPECT_EQ(Shown(CheckUserPost(Db(), c.Row)), Expected(c.Message)) << c.What;
}

// The last administrator can be neither demoted nor deleted, and the administrators are counted
// from the stored rows.
TEST_F(UserChecks, TheLastAdministrator) {
    const TEditedRow demoted = User(Admin, Txt("admin"), Txt("管理员"), Int(kTeacher));
    // A delete needs only the key.
    const TEditedRow removed = test::Row({{"UserID", Int(Admin)}});
    ASSERT_EQ(Shown(CheckUserPost(Db(), demoted)), "至少要保留一个管理员。");
    ASSERT_EQ(Shown(CheckUserDelete(Db(), removed)), "至少要保留一个管理员。");
    // Not the row's own type in the editor but the stored one decides who the administrators are.
    EXPECT_EQ(Shown(CheckUserPost(Db(), User(Teacher, Txt("wang"), Txt("王老师"), Int(kStudent)))), "passes");

    // With a second administrator, both demotion and deletion of the first pass.
    const int second = School.AddUser("zhao", "赵主任", kAdministrator);
    EXPECT_EQ(Shown(CheckUserPost(Db(), demoted)), "passes");
    EXPECT_EQ(Shown(CheckUserDelete(Db(), removed)), "passes");
    // Demoting the second administrator in the database brings back the refusal.
    School.Execute("update User set UserType=0 where UserID=" + std::to_string(second));
    EXPECT_EQ(Shown(CheckUserDelete(Db(), removed)), "至少要保留一个管理员。");
    // A school without any administrator yet refuses nothing on that ground.
    School.Execute("update User set UserType=0");
    EXPECT_EQ(Shown(CheckUserDelete(Db(), removed)), "passes");
}

// A user is kept while a class names them head teacher or monitor, or while a mark names them
// marker. A row never stored has nothing to check.
TEST_F(UserChecks, Delete) {
    const int master = School.AddUser("master", "班主任", kTeacher);
    const int monitor = School.AddUser("monitor", "班长", kStudent);
    const int marker = School.AddUser("marker", "值日老师", kTeacher);
    // master takes the class's head-teacher slot, and the next class gets monitor in its monitor
    // slot.
    const int classId = School.AddClass(10, 1, "初一(1)班", true, master, 0);
    School.AddClass(10, 2, "初一(2)班", true, 0, monitor);
    // marker goes in as the mark's MarkerID, the last argument.
    School.AddMark(1, 10, classId, 0, 4, "2024-03-05", std::nullopt, marker);
    struct TCase {
        const char* What;
        long long Key;
        const char* Message;
    } cases[] = {
        {"the last administrator", Admin, "至少要保留一个管理员。"},
        {"a head teacher", master, "该用户与班级数据存在关联。"},
        {"a class monitor", monitor, "该用户与班级数据存在关联。"},
        {"a marker", marker, "该用户与评分数据存在关联。"},
        {"a user nothing refers to", Teacher, nullptr},
        {"a row never stored", -1, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shown(CheckUserDelete(Db(), test::Row({{"UserID", Int(c.Key)}}))), Expected(c.Message))
            << c.What;
}

// The minimum of 8 counts characters, so seven Chinese characters, 21 bytes, fail while eight
// pass. The maximum counts bytes. Blanks are not trimmed, so a trailing blank makes the two
// entries differ.
TEST(NewPassword, TypedTwice) {
    const std::string longest(kMaxPasswordBytes, 'p');
    struct TCase {
        const char* What;
        std::string First, Second;
        const char* Message;
    } cases[] = {
        {"alike", "correct horse", "correct horse", nullptr},
        {"empty", "", "", "密码不能为空。"},
        {"seven characters", "1234567", "1234567", "密码至少要有8个字符。"},
        {"eight characters", "12345678", "12345678", nullptr},
        {"eight Chinese characters", "一二三四五六七八", "一二三四五六七八", nullptr},
        {"seven Chinese characters in more than eight bytes", "一二三四五六七", "一二三四五六七",
         "密码至少要有8个字符。"},
        {"blanks count", "        ", "        ", nullptr},
        {"the longest", longest, longest, nullptr},
        {"a byte longer", longest + "p", longest + "p", "密码不能超过128个字节。"},
        {"different", "correct horse", "correct horse ", "两次输入的密码不一致。"},
        {"second left empty", "correct horse", "", "两次输入的密码不一致。"},
    };
    // Each pair is checked as typed, with no trimming before the comparison.
    for (const auto& c : cases)
        EXPECT_EQ(Shown(CheckNewPassword(c.First, c.Second)), Expected(c.Message)) << c.What;
}

}  // namespace
}  // namespace orvanta
