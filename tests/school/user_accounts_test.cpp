// The users' own accounts against a real school database: the checks of posted fields, creating an
// account without rights, reading and updating it.
#include "school/user_accounts.h"

#include <gtest/gtest.h>

#include <string>

#include "base/password_hash.h"
#include "school_fixture.h"

namespace orvanta {
namespace {

// Every field holds an accepted value. The padded name tries trimming, and the note's CR LF and
// tab show that a note may hold them.
TProfileInput FullInput() {
    TProfileInput input;
    input.Name = " 王小明 ";
    input.Sex = "女";
    input.ID = "110101199001021234";
    input.Duty = "班主任";
    input.Address = "北京市东城区";
    input.Phone = "010-12345678";
    input.EMail = "wang@school.cn";
    input.QQ = "12345";
    input.WX = "wang_wx";
    input.Birthday = "1990-1-2";
    input.Photo = "2";
    input.Note = "第一行\r\n第二行\t缩进";
    return input;
}

TEST(UserProfileChecks, AcceptedFieldsAreTrimmedAndTyped) {
    const TUserProfile profile = CheckedProfile(FullInput());
    // The blanks around the name are trimmed.
    EXPECT_EQ(profile.Name, "王小明");
    EXPECT_EQ(profile.Sex, "女");
    // The birthday is parsed into a date, and its short form gives the text back without leading
    // zeros.
    EXPECT_EQ(profile.Birthday->Short(), "1990-1-2");
    EXPECT_EQ(profile.Photo, 2);
    EXPECT_EQ(profile.Note, "第一行\r\n第二行\t缩进");

    // Unknown choices fall back; empty fields are fine.
    TProfileInput odd;
    // An unknown sex falls back to 男 and photo number 7 falls back to 0. An empty birthday stays
    // unset.
    odd.Sex = "x";
    odd.Photo = "7";
    const TUserProfile plain = CheckedProfile(odd);
    EXPECT_EQ(plain.Sex, "男");
    EXPECT_EQ(plain.Photo, 0);
    EXPECT_FALSE(plain.Birthday);
    odd.Photo = "1";
    // Photo 1 is kept, as 2 was above, so only the unknown number falls back.
    EXPECT_EQ(CheckedProfile(odd).Photo, 1);
}

TEST(UserProfileChecks, RefusedFields) {
    struct TCase {
        const char* What;
        // Capture-less lambdas convert to this plain function pointer.
        void (*Change)(TProfileInput&);
    } cases[] = {
        {"name of 21 characters", [](TProfileInput& in) { in.Name = std::string(21, 'a'); }},
        {"address of 51 characters", [](TProfileInput& in) { in.Address = std::string(51, 'a'); }},
        {"phone of 31 ideographs", [](TProfileInput& in) {
             // Thirty-one three-byte ideographs are refused. The address at its cap below is fifty
             // such characters and passes, so these caps count characters, not bytes.
             in.Phone.clear();
             for (int i = 0; i < 31; ++i) in.Phone += "一";
         }},
        {"note too long", [](TProfileInput& in) { in.Note = std::string(kMaxNoteLength + 1, 'a'); }},
        {"line break in a name", [](TProfileInput& in) { in.Name = "王\r\n小明"; }},
        {"tab in a duty", [](TProfileInput& in) { in.Duty = "a\tb"; }},
        {"bell in a note", [](TProfileInput& in) { in.Note = "ding\x07"; }},
        {"malformed UTF-8", [](TProfileInput& in) { in.QQ = "\xff"; }},
        {"e-mail without a dot", [](TProfileInput& in) { in.EMail = "wang@school"; }},
        {"impossible birthday", [](TProfileInput& in) { in.Birthday = "2001-2-29"; }},
        {"birthday in another form", [](TProfileInput& in) { in.Birthday = "1990/1/2"; }},
    };
    for (const auto& c : cases) {
        TProfileInput input = FullInput();
        c.Change(input);
        // Each case breaks one field of an otherwise accepted input, so the throw belongs to that
        // field.
        EXPECT_THROW((void)CheckedProfile(input), ERefusedUserData) << c.What;
    }
    // Exactly at the caps is fine.
    TProfileInput atCaps = FullInput();
    // Twenty ASCII letters for the name and fifty three-byte characters for the address, both
    // exactly at their caps.
    atCaps.Name = std::string(20, 'a');
    atCaps.Address.clear();
    for (int i = 0; i < 50; ++i) atCaps.Address += "路";
    EXPECT_NO_THROW((void)CheckedProfile(atCaps));
}

TEST(UserProfileChecks, NamesPasswordsAndTypes) {
    EXPECT_NO_THROW(CheckNewUserName("li.ming_2"));
    // Reserved names are refused in any letter case. One letter, a blank and an apostrophe are
    // refused as well.
    for (const char* name : {"a", "admin", "Admin", "管理员", "匿名", "select", "li ming", "li'ming"})
        EXPECT_THROW(CheckNewUserName(name), ERefusedUserData) << name;
    EXPECT_NO_THROW(CheckNewPassword("12345678"));
    EXPECT_NO_THROW(CheckNewPassword("八个汉字的密码啊"));  // 8 characters, 24 bytes
    // The minimum counts characters while the maximum counts bytes: kMaxPasswordBytes passes and
    // one byte more throws.
    EXPECT_NO_THROW(CheckNewPassword(std::string(kMaxPasswordBytes, 'p')));
    EXPECT_THROW(CheckNewPassword("1234567"), EUnacceptablePassword);
    EXPECT_THROW(CheckNewPassword(std::string(kMaxPasswordBytes + 1, 'p')), EUnacceptablePassword);
    // Only 0 and 1 can be registered. 2, the administrator type in the school's user checks, is
    // refused, and so is any malformed text.
    EXPECT_EQ(RegistrableUserType("0"), TUserType::Teacher);
    EXPECT_EQ(RegistrableUserType("1"), TUserType::Student);
    for (const char* type : {"2", "", "-1", "01x", "3"}) EXPECT_THROW(RegistrableUserType(type), ERefusedUserData) << type;
}

class UserAccountsTest : public ::testing::Test {
protected:
    test::TSchoolFixture School;
};

TEST_F(UserAccountsTest, CreatedAccountsHaveNoRightsAndReadBack) {
    const TUserProfile profile = CheckedProfile(FullInput());
    // Takes an already hashed password and the client address, which is stored as IP.
    const int id = CreateUserAccount(School.Main(), TUserType::Student, "WangXM", HashPassword("pw-12345678"),
                                     profile, "192.0.2.7");
    // A new account gets an empty ItemList and ClassList, so no rights, and type 1 for a student.
    EXPECT_EQ(School.QueryText("select IP||'|'||ItemList||'|'||ClassList||'|'||UserType from User where UserID=" +
                               std::to_string(id)),
              "192.0.2.7|||1");
    // CreateDate is stored as a Julian day number, hence the comparison with 2400000.
    EXPECT_GT(School.QueryInt("select CreateDate>2400000 from User where UserID=" + std::to_string(id)), 0);

    const auto account = ReadUserAccount(School.Main(), id);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->Username, "WangXM");
    EXPECT_EQ(account->UserType, 1);
    EXPECT_EQ(account->Profile.Name, "王小明");
    EXPECT_EQ(account->Profile.Address, "北京市东城区");
    EXPECT_EQ(account->Profile.Birthday->Short(), "1990-1-2");
    EXPECT_EQ(account->Profile.Photo, 2);
    EXPECT_EQ(account->Profile.Note, profile.Note);
    // An id with no row reads back as empty.
    EXPECT_FALSE(ReadUserAccount(School.Main(), id + 100));

    // The sign-in record carries the id, the display name and the stored hash, and that hash
    // verifies the original password.
    const auto record = FindSignInRecord(School.Main(), "WangXM");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->UserID, id);
    EXPECT_EQ(record->DisplayName, "王小明");
    EXPECT_TRUE(VerifyPassword(record->PasswordHash, "pw-12345678"));
    EXPECT_FALSE(FindSignInRecord(School.Main(), "wangxm"));  // signing in takes the name as it is
}

TEST_F(UserAccountsTest, ANameIsTakenWhateverItsCaseOrWidth) {
    School.AddUser("LiMing", "李明", 0);
    const long long accounts = School.QueryInt("select count(*) from User");
    // Other letter cases and full-width forms of the same letters all count as taken.
    for (const char* name : {"LiMing", "liming", "LIMING", "ｌｉｍｉｎｇ"}) {
        EXPECT_TRUE(IsUserNameTaken(School.Main(), name)) << name;
        EXPECT_THROW(CreateUserAccount(School.Main(), TUserType::Teacher, name, HashPassword("x"), {}, "127.0.0.1"),
                     EUserNameTaken)
            << name;
    }
    EXPECT_FALSE(IsUserNameTaken(School.Main(), "LiMing2"));
    // No refused create added a row.
    EXPECT_EQ(School.QueryInt("select count(*) from User"), accounts);
}

TEST_F(UserAccountsTest, UpdatesKeepTheNameTypeAndRightsAndChangeThePasswordOnlyWhenGiven) {
    // A type-2 account with ClassList 1`2, to show that an update leaves the type and the rights
    // as they were.
    const int id = School.AddUser("teacher", "王老师", 2, "old-password", "1`2");
    TUserProfile profile = CheckedProfile(FullInput());
    // With no new hash, the stored password stays.
    ASSERT_TRUE(UpdateUserProfile(School.Main(), id, profile, std::nullopt));
    auto record = FindSignInRecord(School.Main(), "teacher");
    EXPECT_TRUE(VerifyPassword(record->PasswordHash, "old-password"));
    EXPECT_EQ(record->UserType, 2);
    EXPECT_EQ(School.QueryText("select ClassList from User where UserID=" + std::to_string(id)), "1`2");
    EXPECT_EQ(ReadUserAccount(School.Main(), id)->Profile.Duty, "班主任");

    profile.Birthday.reset();
    profile.Duty.clear();
    ASSERT_TRUE(UpdateUserProfile(School.Main(), id, profile, HashPassword("new-password")));
    record = FindSignInRecord(School.Main(), "teacher");
    EXPECT_TRUE(VerifyPassword(record->PasswordHash, "new-password"));
    EXPECT_FALSE(ReadUserAccount(School.Main(), id)->Profile.Birthday);
    // A cleared duty is stored as NULL, not as an empty string.
    EXPECT_EQ(School.QueryInt("select Duty is null from User where UserID=" + std::to_string(id)), 1);

    // An unknown id updates nothing and returns false.
    EXPECT_FALSE(UpdateUserProfile(School.Main(), id + 100, profile, std::nullopt));
}

}  // namespace
}  // namespace orvanta
