// 用户管理 on a real data folder with the demo school, driven as an operator would: a teacher added with a
// password typed twice and rights ticked in the check lists, who then signs in on the real site, is offered
// just those classes and, in the same session, a class added meanwhile; a stored user's password set (their
// sessions end); the refusals of the user checks with nothing written; the search and the type selector.
#include "admin/editors/user_editor.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/URI.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <fstream>
#include <sstream>

#include "admin/editors/check_list_dialog.h"
#include "admin/editors/dataset_model.h"
#include "admin/editors/password_dialog.h"
#include "base/dates.h"
#include "base/password_hash.h"
#include "editor_fixture.h"
#include "storage/sample_school.h"

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

// The password of 18 ASCII characters clears the 8-character minimum; it is also searched for
// later in the data and log files.
constexpr const char* kPassword = "Kreide-und-Tafel-7";

struct TReply {
    int Status = 0;
    std::string Body;
    std::string Cookie;  // "name=value" of a session cookie the reply sets
};

// One form post to the console's service on 127.0.0.1.
TReply PostForm(int port, const std::string& path, const std::string& body, const std::string& cookie = {}) {
    Poco::Net::HTTPClientSession client("127.0.0.1", static_cast<Poco::UInt16>(port));
    client.setTimeout(Poco::Timespan(20, 0));
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, path, Poco::Net::HTTPMessage::HTTP_1_1);
    request.setContentType("application/x-www-form-urlencoded");
    request.setContentLength(static_cast<std::streamsize>(body.size()));
    if (!cookie.empty()) request.set("Cookie", cookie);
    // The header's content length was set from body.size(), so the body is streamed right after
    // the headers.
    client.sendRequest(request) << body;
    Poco::Net::HTTPResponse response;
    std::istream& in = client.receiveResponse(response);
    TReply reply;
    reply.Status = static_cast<int>(response.getStatus());
    std::stringstream text;
    text << in.rdbuf();
    reply.Body = text.str();
    std::vector<Poco::Net::HTTPCookie> cookies;
    response.getCookies(cookies);
    for (const Poco::Net::HTTPCookie& each : cookies)
        if (!each.getValue().empty()) reply.Cookie = each.getName() + "=" + each.getValue();
    return reply;
}

// Besides what Poco always escapes, the characters listed are percent-encoded, so an & or = inside
// a password cannot split the form into other fields.
std::string FormValue(const std::string& text) {
    std::string encoded;
    Poco::URI::encode(text, "&=+%#?/", encoded);
    return encoded;
}

// Every byte of the files under folder, one after the other.
std::string FolderBytes(const fs::path& folder) {
    std::string bytes;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), {});
    }
    return bytes;
}

// Types a password into the dialog's two boxes and presses OK.
std::function<void(QWidget*)> TypePasswords(const std::string& first, const std::string& second) {
    return [first, second](QWidget* modal) {
        auto* dialog = qobject_cast<console::TPasswordDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        auto* box = dialog->findChild<QLineEdit*>("edtPassword");
        auto* again = dialog->findChild<QLineEdit*>("edtPasswordAgain");
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
        EXPECT_EQ(again->echoMode(), QLineEdit::Password);
        box->setText(QString::fromStdString(first));
        again->setText(QString::fromStdString(second));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };
}

// Rejects whatever dialog is shown, which cancels without any value.
std::function<void(QWidget*)> CancelDialog() {
    return [](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        dialog->reject();
    };
}

// Ticks exactly the choices named (first column) in a rights check list and presses OK; the names
// seen in it, in order, go to seen.
std::function<void(QWidget*)> Tick(std::vector<QString> names, QStringList* seen = nullptr) {
    return [names, seen](QWidget* modal) {
        auto* dialog = qobject_cast<console::TCheckListDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        for (QTreeWidgetItemIterator it(dialog->List()); *it; ++it) {
            if ((*it)->childCount() > 0) continue;
            const QString name = (*it)->text(0);
            if (seen) *seen << name;
            const bool wanted = std::find(names.begin(), names.end(), name) != names.end();
            (*it)->setCheckState(0, wanted ? Qt::Checked : Qt::Unchecked);
        }
        dialog->findChild<QDialogButtonBox*>("btnsChoices")->button(QDialogButtonBox::Ok)->click();
    };
}

// Every test runs on the sample school with its three accounts: 0 is the only administrator, 1 a
// teacher who heads a class, 2 another user; the user editor is opened and visible.
class UserEditorTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Accounts = FillSampleSchool(*Session->State().MainDb, TDate::Today());
        ASSERT_EQ(Accounts.size(), 3u);
        Session->Host().ReloadDomainLists();
        Session->Window().ShowOnWorkArea();
        Editor = qobject_cast<console::TUserEditor*>(&OpenEditor("acAdminUser"));
        ASSERT_NE(Editor, nullptr);
        ASSERT_TRUE(Editor->isVisible());
    }
    TSQLite3DB& Db() { return Session->State().MainDb->Connection(); }
    // Every column of every user row, in key order and joined with |, so that two dumps compare
    // equal only when nothing in User was written.
    std::string UserTable() {
        std::string text;
        auto table = Db().Query("select * from User order by UserID");
        for (; !table->AtEnd(); table->MoveNext()) {
            for (int column = 0; column < table->ColumnCount(); ++column)
                text += table->ReadTextOrEmpty(column) + "|";
            text += "\n";
        }
        return text;
    }
    console::TDatasetModel& Model() { return Editor->Model(); }
    int Column(const char* field) { return ColumnOf(*Editor, QString::fromLatin1(field)); }
    // Gives -1 if the user name is not shown in the grid.
    int RowOf(const std::string& username) {
        for (int row = 0; row < Model().rowCount(); ++row)
            if (Model().Row(row).Text("Username") == username) return row;
        return -1;
    }
    void Select(int row, const char* field = "Username") {
        Editor->Grid()->setCurrentIndex(Model().index(row, Column(field)));
    }
    // Goes to the cell and types into it as the grid's delegate would hand it over.
    void Type(int row, const char* field, const QVariant& value) {
        Select(row, field);
        ASSERT_TRUE(SetCell(*Editor, row, QString::fromLatin1(field), value)) << field;
    }
    void Run(const char* action) { Editor->findChild<QAction*>(QString::fromLatin1(action))->trigger(); }
    // Runs the action and waits until the answers were all given and no work keeps the window busy.
    void RunAnswered(const char* action, TDialogAnswer& answer) {
        Run(action);
        EXPECT_TRUE(WaitUntil([&] { return answer.Seen() && Session->Window().isEnabled(); }));
        QApplication::processEvents();
    }
    // The key pressed in the grid (the window active, as the operator's is), then as RunAnswered.
    void KeyAnswered(Qt::Key key, TDialogAnswer& answer) {
        Session->Window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Session->Window()));
        Editor->Grid()->setFocus();
        QTest::keyClick(Editor->Grid(), key);
        EXPECT_TRUE(WaitUntil([&] { return answer.Seen() && Session->Window().isEnabled(); }));
        QApplication::processEvents();
    }
    // A double-click on the cell, where the operator sees it.
    void DoubleClick(int row, const char* field) {
        const QModelIndex index = Model().index(row, Column(field));
        Editor->Grid()->scrollTo(index);
        const QPoint centre = Editor->Grid()->visualRect(index).center();
        // As the window system delivers one: press, release, then the double-click and its release.
        QTest::mouseClick(Editor->Grid()->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(Editor->Grid()->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseRelease(Editor->Grid()->viewport(), Qt::LeftButton, {}, centre);
    }
    QString Shown(int row, const char* field) {
        return Cell(*Editor, row, QString::fromLatin1(field)).toString();
    }
    // The where clause is spliced into the SQL as given; ordering by grade and number gives the
    // same order as the class lists.
    std::vector<long long> ClassIds(const std::string& where) {
        std::vector<long long> ids;
        auto table = Db().Query("select ClassID from Class where " + where + " order by GradeID,NO");
        for (; !table->AtEnd(); table->MoveNext()) ids.push_back(table->ReadInteger(0));
        return ids;
    }

    std::vector<TSampleAccount> Accounts;
    console::TUserEditor* Editor = nullptr;
};

TEST_F(UserEditorTest, ATeacherAddedWithAPasswordAndRightsSignsInAndIsOfferedJustThoseClasses) {
    const std::string before = UserTable();
    // The grid's dataset has no Password column at all.
    EXPECT_EQ(Model().FieldIndex("Password"), -1) << "the grid never reads a password";

    // Typed differently the second time: refused with the check's message, nothing stored, asked again.
    TDialogAnswer password({TypePasswords(kPassword, std::string(kPassword) + "x"),
                            test::Press(QMessageBox::Ok), TypePasswords(kPassword, kPassword)});
    RunAnswered("acDBadminInsert", password);
    EXPECT_EQ(password.Texts(), std::vector<QString>{"两次输入的密码不一致。"});
    EXPECT_EQ(UserTable(), before);
    // Insert leaves the new row in editing with the type shown as 教师.
    const int row = Model().EditingRow();
    ASSERT_GE(row, 0);
    EXPECT_EQ(Shown(row, "UserType"), "教师");
    Type(row, "Username", "wangfang");
    Type(row, "Name", "王芳");
    Type(row, "Duty", "语文组");
    Type(row, "Sex", "女");

    QStringList categories, classes;
    // F7 opens the category list, and double-clicking ClassList opens the class list; each lists
    // its names in order, here seven categories and classes from 初一(1)班 to 高三(2)班.
    TDialogAnswer items(Tick({"课间操", "课堂纪律"}, &categories));
    KeyAnswered(Qt::Key_F7, items);  // the shortcut of 评分项目
    TDialogAnswer rooms(Tick({"初一(2)班", "高一(1)班"}, &classes));
    DoubleClick(row, "ClassList");
    EXPECT_TRUE(rooms.Seen());
    ASSERT_FALSE(classes.empty());
    EXPECT_EQ(categories,
              (QStringList{"课间操", "眼保健操", "卫生", "集会纪律", "班会", "晚自习", "课堂纪律"}));
    EXPECT_EQ(classes.front(), "初一(1)班");
    EXPECT_EQ(classes.back(), "高三(2)班");
    // The ticked names are shown joined with 、 in list order.
    EXPECT_EQ(Shown(row, "ItemList"), "课间操、课堂纪律");
    EXPECT_EQ(Shown(row, "ClassList"), "初一(2)班、高一(1)班");
    EXPECT_EQ(UserTable(), before) << "nothing is written before the row posts";

    // Applied counts posts that succeeded; the wait is for the first one.
    QSignalSpy applied(Editor, &console::TTableEditor::Applied);
    Run("acDBadminPost");
    ASSERT_TRUE(WaitUntil([&] { return applied.count() == 1; }));
    const std::string id = Text("select UserID from User where Username='wangfang'");
    // The keys of grade 10 class 2 and grade 13 class 1 are read from the database; ClassList
    // stores them joined with a backquote in that order.
    const std::vector<long long> chosen = {ClassIds("GradeID=10 and NO=2").at(0),
                                           ClassIds("GradeID=13 and NO=1").at(0)};
    // The two ticked categories are stored as keys joined with a backquote.
    EXPECT_EQ(Text("select ItemList from User where UserID=" + id), "1`7");
    EXPECT_EQ(Text("select ClassList from User where UserID=" + id),
              std::to_string(chosen[0]) + "`" + std::to_string(chosen[1]));
    // The row stored with UserType 0 is the one shown as 教师.
    EXPECT_EQ(Count("select UserType from User where UserID=" + id), 0);
    EXPECT_EQ(Text("select Name||Sex||Duty from User where UserID=" + id), "王芳女语文组");
    // CreateDate is filled in on post; only a lower bound is checked.
    EXPECT_GT(Db().QueryFloat("select CreateDate from User where UserID=" + id), 2460000.0);
    // The stored value must be an argon2id hash string that VerifyPassword accepts for the typed
    // password.
    const std::string hash = Text("select Password from User where UserID=" + id);
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_TRUE(VerifyPassword(hash, kPassword));
    const int stored = RowOf("wangfang");
    ASSERT_GE(stored, 0);
    EXPECT_FALSE(Model().IsRowPending(stored));
    EXPECT_EQ(Shown(stored, "ClassList"), "初一(2)班、高一(1)班");

    // On the real site, with the service started from the console.
    ASSERT_TRUE(ToggleService());
    const TReply signIn =
        PostForm(Port, "/AuthorizeUser", "Username=wangfang&Password=" + FormValue(kPassword));
    // A successful sign-in replies Default.htm and sets a session cookie.
    EXPECT_EQ(signIn.Body, "Default.htm");
    ASSERT_FALSE(signIn.Cookie.empty());
    // Posts the class mark page for category 1 and today with the session cookie, and collects the
    // number after each id="txtClassScore- prefix; at + 18 skips its 18 characters, and stoll
    // stops at the closing quote.
    const auto offered = [&] {
        const std::string form = PostForm(Port, "/Get_ClassMarkPage",
                                          "CategoryID=1&CreateDate=" + TDate::Today().Iso(), signIn.Cookie)
                                     .Body;
        std::vector<long long> ids;
        for (std::size_t at = form.find("id=\"txtClassScore-"); at != std::string::npos;
             at = form.find("id=\"txtClassScore-", at + 1))
            ids.push_back(std::stoll(form.substr(at + 18)));
        return ids;
    };
    EXPECT_EQ(offered(), chosen);

    // The rights are read for every request: a class added now is offered to the same session at once.
    Select(RowOf("wangfang"), "ClassList");
    TDialogAnswer more(Tick({"初一(2)班", "初三(1)班", "高一(1)班"}));
    KeyAnswered(Qt::Key_F8, more);  // the shortcut of 授权班级
    Run("acDBadminPost");
    ASSERT_TRUE(WaitUntil([&] { return applied.count() == 2; }));
    const std::vector<long long> wider = {chosen[0], ClassIds("GradeID=12 and NO=1").at(0), chosen[1]};
    EXPECT_EQ(offered(), wider);

    // The password is nowhere in the files, nor its hash in the log.
    const std::string files = FolderBytes(Dir.Path() / "Database") + FolderBytes(Dir.Path() / "Log");
    EXPECT_EQ(files.find(kPassword), std::string::npos);
    EXPECT_EQ(FolderBytes(Dir.Path() / "Log").find(hash), std::string::npos);
    EXPECT_EQ(FolderBytes(Dir.Path() / "Log").find("$argon2id$"), std::string::npos);
}

TEST_F(UserEditorTest, AStoredUsersNewPasswordIsStoredAtOnceAndEndsTheirSessions) {
    ASSERT_TRUE(ToggleService());
    // Account 1 signs in with its sample password; form() then answers 203 once the session has
    // ended and something else while it lasts.
    const TSampleAccount& teacher = Accounts[1];
    const TReply signIn = PostForm(
        Port, "/AuthorizeUser", "Username=" + teacher.Username + "&Password=" + FormValue(teacher.Password));
    ASSERT_FALSE(signIn.Cookie.empty());
    const auto form = [&] {
        return PostForm(Port, "/Get_ClassMarkPage", "CategoryID=7", signIn.Cookie).Body;
    };
    ASSERT_NE(form(), "203");

    const std::string where = " from User where Username='" + teacher.Username + "'";
    const std::string old = Text("select Password" + where);
    Select(RowOf(teacher.Username));
    // Each refused pair says why and leaves the dialog open; cancelled at last, nothing changed.
    const struct {
        std::string First, Second;
        const char* Message;
    } refused[] = {
        {"", "", "密码不能为空。"},
        {"kurz-1", "kurz-1", "密码至少要有8个字符。"},
        {"七个汉字的密码", "七个汉字的密码", "密码至少要有8个字符。"},
        {std::string(129, 'x'), std::string(129, 'x'), "密码不能超过128个字节。"},
        {kPassword, std::string(kPassword) + " ", "两次输入的密码不一致。"},
    };
    // The answers alternate between a typed pair and OK on its box, and a final cancel closes the
    // dialog; the messages are expected in the same order.
    std::vector<std::function<void(QWidget*)>> answers;
    std::vector<QString> messages;
    for (const auto& pair : refused) {
        answers.push_back(TypePasswords(pair.First, pair.Second));
        answers.push_back(test::Press(QMessageBox::Ok));
        messages.push_back(QString::fromUtf8(pair.Message));
    }
    answers.push_back(CancelDialog());
    {
        TDialogAnswer mismatch(answers);
        KeyAnswered(Qt::Key_F6, mismatch);  // the shortcut of 设置密码
        EXPECT_EQ(mismatch.Texts(), messages);
    }
    EXPECT_EQ(Text("select Password" + where), old) << "a refused or cancelled password changes nothing";
    EXPECT_NE(form(), "203");

    // acUserPassword stores a valid password at once without a post, confirms it in a box and ends
    // that user's existing sessions.
    TDialogAnswer set({TypePasswords(kPassword, kPassword), test::Press(QMessageBox::Ok)});
    RunAnswered("acUserPassword", set);
    EXPECT_EQ(set.Texts(),
              std::vector<QString>{
                  QStringLiteral("用户“%1”的密码已修改。").arg(QString::fromStdString(teacher.Username))});
    const std::string hash = Text("select Password" + where);
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_TRUE(VerifyPassword(hash, kPassword));
    EXPECT_FALSE(Model().IsRowPending(RowOf(teacher.Username))) << "the grid holds nothing to post";
    // The old session now gets 203; the old password no longer signs in and the new one does.
    EXPECT_EQ(form(), "203") << "signed in with the old password: signed out";
    EXPECT_EQ(PostForm(Port, "/AuthorizeUser",
                       "Username=" + teacher.Username + "&Password=" + FormValue(teacher.Password))
                  .Body.find("Default.htm"),
              std::string::npos);
    EXPECT_EQ(
        PostForm(Port, "/AuthorizeUser", "Username=" + teacher.Username + "&Password=" + FormValue(kPassword))
            .Body,
        "Default.htm");
}

// Every refused post or delete must show the check's message and leave User unchanged; cancel
// afterwards returns the grid to the same rows.
TEST_F(UserEditorTest, RefusedRowsShowTheChecksMessageAndWriteNothing) {
    const std::string admin = Accounts[0].Username, teacher = Accounts[1].Username,
                      other = Accounts[2].Username;
    // A user who heads no class but has scored: kept for the marks.
    Db().Execute(
        "insert into User(Username,Password,Name,UserType,CreateDate) values('zhao','x','赵老师',0,0)");
    Db().Execute("update Mark set MarkerID=(select UserID from User where Username='zhao') where MarkID=1");
    Editor->Search();
    // Inserts a new user with a valid password and types only the cells given; an empty argument
    // leaves that cell untouched.
    const auto newUser = [this](const std::string& username, const std::string& name) {
        TDialogAnswer password(TypePasswords(kPassword, kPassword));
        RunAnswered("acDBadminInsert", password);
        const int row = Model().EditingRow();
        if (!username.empty()) Type(row, "Username", QString::fromStdString(username));
        if (!name.empty()) Type(row, "Name", QString::fromStdString(name));
    };
    // A refused post is answered with OK; a delete first needs Yes to confirm, then OK on the
    // refusal.
    const auto answerPost = std::vector<std::function<void(QWidget*)>>{test::Press(QMessageBox::Ok)};
    const auto answerDelete = std::vector<std::function<void(QWidget*)>>{test::Press(QMessageBox::Yes),
                                                                         test::Press(QMessageBox::Ok)};
    struct TCase {
        const char* Name;
        std::function<void()> Edit;  // leaves a row in editing, or the row to delete current
        bool Delete;
        const char* Message;
    };
    const std::vector<TCase> cases = {
        {"no user name", [&] { newUser("", "王芳"); }, false, "用户名不能为空。"},
        {"a user name of blanks", [&] { newUser("   ", "王芳"); }, false, "用户名不能为空。"},
        {"a user name outside the allowed characters", [&] { newUser("wang fang!", "王芳"); }, false,
         "用户名须为2到20个字符，只能使用英文字母、数字、汉字和“.”“_”“-”。"},
        {"a user name of one character", [&] { newUser("w", "王芳"); }, false,
         "用户名须为2到20个字符，只能使用英文字母、数字、汉字和“.”“_”“-”。"},
        {"a reserved user name", [&] { newUser("Admin", "王芳"); }, false,
         "该用户名为系统保留名称，不能使用。"},
        {"a user name taken", [&] { newUser(other, "王芳"); }, false, "用户名已经存在。"},
        {"a stored user renamed to a taken name",
         [&] { Type(RowOf(teacher), "Username", QString::fromStdString(other)); }, false, "用户名已经存在。"},
        {"no name", [&] { newUser("wangfang", ""); }, false, "姓名不能为空。"},
        {"a stored user's name emptied", [&] { Type(RowOf(other), "Name", ""); }, false, "姓名不能为空。"},
        {"a sex other than 男 or 女", [&] { Type(RowOf(other), "Sex", "M"); }, false,
         "性别只能填“男”或“女”。"},
        {"a new user without a password",
         [&] {
             // A cancelled password dialog still leaves the new row in editing, so the cells can
             // be typed and the post is refused for want of a password.
             TDialogAnswer none(CancelDialog());
             RunAnswered("acDBadminInsert", none);
             Type(Model().EditingRow(), "Username", "wangfang");
             Type(Model().EditingRow(), "Name", "王芳");
         },
         false, "新用户必须先设置密码：请按“设置密码”（F6），输入两次新密码。"},
        {"the last administrator demoted", [&] { Type(RowOf(admin), "UserType", 0); }, false,
         "至少要保留一个管理员。"},
        {"the last administrator made a student", [&] { Type(RowOf(admin), "UserType", 1); }, false,
         "至少要保留一个管理员。"},
        {"the last administrator deleted", [&] { Select(RowOf(admin)); }, true, "至少要保留一个管理员。"},
        {"a head teacher deleted", [&] { Select(RowOf(teacher)); }, true, "该用户与班级数据存在关联。"},
        {"a user who scored deleted", [&] { Select(RowOf("zhao")); }, true, "该用户与评分数据存在关联。"},
    };
    const std::string before = UserTable();
    const int rows = Model().rowCount();
    // After each case, cancel must leave no row in editing, no changes and the same row count, so
    // one case cannot affect the next.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Edit();
        TDialogAnswer answer(c.Delete ? answerDelete : answerPost);
        RunAnswered(c.Delete ? "acDBadminDelete" : "acDBadminPost", answer);
        EXPECT_EQ(answer.Text(), QString::fromUtf8(c.Message));
        EXPECT_EQ(UserTable(), before);
        Run("acDBadminCancel");
        EXPECT_EQ(Model().EditingRow(), -1);
        EXPECT_FALSE(Model().HasChanges());
        EXPECT_EQ(Model().rowCount(), rows);
    }

    // A second administrator lets the first one go; an emptied sex is the column's default.
    Type(RowOf(other), "UserType", 2);
    Type(RowOf(other), "Sex", "");
    QSignalSpy applied(Editor, &console::TTableEditor::Applied);
    Run("acDBadminPost");
    ASSERT_TRUE(WaitUntil([&] { return applied.count() == 1; }));
    Type(RowOf(admin), "UserType", 0);
    Run("acDBadminPost");
    ASSERT_TRUE(WaitUntil([&] { return applied.count() == 2; }));
    EXPECT_EQ(Count("select UserType from User where Username='" + admin + "'"), 0);
    EXPECT_EQ(Count("select UserType from User where Username='" + other + "'"), 2);
    EXPECT_EQ(Text("select Sex from User where Username='" + other + "'"), "男");
}

TEST_F(UserEditorTest, TheKeywordAndTheTypeSelectorNarrowTheGrid) {
    const auto usernames = [this] {
        std::vector<std::string> names;
        for (int row = 0; row < Model().rowCount(); ++row) names.push_back(Model().Row(row).Text("Username"));
        return names;
    };
    // The three sample users, in key order.
    EXPECT_EQ(usernames(), (std::vector<std::string>{"admin", "zhanglaoshi", "lilaoshi"}));
    const struct {
        QString Keyword;
        int Type;  // index of the selector
        std::vector<std::string> Shown;
    } cases[] = {
        {"张", 0, {"zhanglaoshi"}},                  // the name
        {"laoshi", 0, {"zhanglaoshi", "lilaoshi"}},  // the user name
        {"德育处", 0, {"admin"}},                    // the duty
        {"", 3, {"admin"}},                          // 管理员
        {"", 1, {"zhanglaoshi", "lilaoshi"}},        // 教师
        {"", 2, {}},                                 // 学生
        {"李", 3, {}},
        {"", 0, {"admin", "zhanglaoshi", "lilaoshi"}},
    };
    // Selector indexes: 0 不限, 1 教师, 2 学生, 3 管理员; the keyword and the type narrow the grid
    // together, so 李 with 管理员 shows no one.
    QComboBox* selector = Editor->TypeSelector();
    EXPECT_EQ(selector->accessibleName(), "用户类型");
    EXPECT_EQ(selector->itemText(0), "不限");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Keyword.toStdString());
        selector->setCurrentIndex(c.Type);
        Editor->SearchBox()->setText(c.Keyword);
        Editor->Search();
        EXPECT_EQ(usernames(), c.Shown);
    }
}

}  // namespace
}  // namespace orvanta::test
