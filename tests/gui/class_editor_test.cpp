// The class editor driven as an operator drives it, on a real data folder: a class added in the grid
// reaches the database and the site's scoring page, the checks refuse what they must and write nothing,
// the pick dialog fills the head teacher, the attachment dialog sets, replaces and clears the file (and a
// full disk leaves the old one), the promotion moves the classes up, and the two modes, the grade
// selector, the keyword and the detail panel show what the database holds.
#include "admin/editors/class_editor.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPCookie.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "admin/editors/attachment_dialog.h"
#include "admin/editors/dataset_model.h"
#include "admin/editors/pick_dialog.h"
#include "base/encoding.h"
#include "disk_faults.h"
#include "editor_fixture.h"
#include "storage/administrator_account.h"
#include "url_catcher.h"

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

// The grades of a new database (初一 to 初三 form the 初中 system of three years, 高一 to 高三 the 高中).
constexpr int kGrade7 = 10, kGrade8 = 11, kGrade9 = 12, kGrade12 = 15;

// Columns of the grid in both modes.
enum Column { kId = 0, kName = 1, kGrade = 2, kNumber = 3, kMaster = 5, kMonitor = 6, kAttachment = 7 };

// Percent-encodes every byte that std::isalnum rejects as %XX in upper-case hex and passes the
// rest through, so a generated password reaches the site's form decoder unchanged; for example '+'
// (0x2B) becomes "%2B" rather than a blank, and '=' becomes "%3D".
std::string FormValue(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            encoded += static_cast<char>(c);
        } else {
            // The high nibble comes first, then the low one: 0x3D gives hex[3] and hex[13], which
            // is "%3D".
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

// What PostForm reads back from one reply.
struct TReply {
    std::string Body;    // as sent (GB18030)
    std::string Cookie;  // "name=value" of the first cookie the reply sets
};

// Sends one HTTP/1.1 POST on a fresh session to the site on the loopback address, so no connection
// or cookie carries over between calls; a session cookie is sent only when the caller passes one.
TReply PostForm(int port, const std::string& path, const std::string& body, const std::string& cookie = {}) {
    Poco::Net::HTTPClientSession client("127.0.0.1", static_cast<Poco::UInt16>(port));
    // Twenty seconds and zero microseconds, so a site that never answers fails the test instead of
    // hanging it.
    client.setTimeout(Poco::Timespan(20, 0));
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, path, Poco::Net::HTTPMessage::HTTP_1_1);
    request.setContentType("application/x-www-form-urlencoded");
    // The body is streamed straight after the header, so its length must be announced here for the
    // site to know where the form ends.
    request.setContentLength(static_cast<std::streamsize>(body.size()));
    if (!cookie.empty()) request.set("Cookie", cookie);
    client.sendRequest(request) << body;
    Poco::Net::HTTPResponse response;
    std::istream& in = client.receiveResponse(response);
    TReply reply;
    // Reads the body to the end of the stream, byte for byte, with no conversion from the site's
    // encoding.
    reply.Body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::vector<Poco::Net::HTTPCookie> cookies;
    response.getCookies(cookies);
    // Only the first cookie is kept, and Cookie stays empty when the reply sets none, which the
    // sign-in check relies on.
    if (!cookies.empty()) reply.Cookie = cookies.front().getName() + "=" + cookies.front().getValue();
    return reply;
}

// Returns an empty set for a folder that does not exist or is not a directory; the error_code form
// of is_directory keeps that case from throwing.
std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != ".gitkeep")
            names.insert(entry.path().filename().string());  // the site keeps the folder
    return names;
}

// Reads the whole file as raw bytes so that contents can be compared exactly, binary sources
// included.
std::string Content(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Clicks the dialog's button of that object name.
void Click(QWidget* dialog, const char* name) {
    // Finds the button by object name; ASSERT_NE returns from this void function when it is
    // missing, so no click follows a failed lookup.
    auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

// The fixture shows the main window at one fixed size, so the grid's cell rectangles, which the
// mouse clicks aim at, are laid out the same way in every run.
class ClassEditorTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Session->Window().ShowOnWorkArea();
        Session->Window().resize(1280, 800);
    }

    // The connection the editor itself reads, so rows inserted here are what Open shows.
    TSQLite3DB& Db() { return Session->State().MainDb->Connection(); }
    // Inserts a class straight into the table, bypassing the editor's checks, and returns the
    // largest ClassID as the new row's id.
    int AddClass(const std::string& name, int gradeId, int no, bool active = true,
                 const std::string& keyWord = {}) {
        Db().Execute("insert into Class(Name,GradeID,NO,KeyWord,Actived) values(?,?,?,?,?)",
                     {name, SqlInt(gradeId), SqlInt(no), keyWord, SqlInt(active ? 1 : 0)});
        return static_cast<int>(Db().QueryInt64("select max(ClassID) from Class"));
    }
    // Inserts a user with a placeholder password; in the tests below type 0 users are listed as
    // head teachers and type 1 users as monitors, and classList holds class ids as text.
    int AddUser(const std::string& username, const std::string& name, int type,
                const std::string& classList = {}) {
        Db().Execute(
            "insert into User(Username,Password,Name,UserType,CreateDate,ClassList) "
            "values(?,'-',?,?,julianday('now'),?)",
            {username, name, SqlInt(type), classList});
        return static_cast<int>(Db().QueryInt64("select max(UserID) from User"));
    }

    // Opens the editor from the side bar (each visit reads the database again).
    console::TClassEditor& Open() {
        // Opens the editor through the side bar action acAdminClass and expects the page it
        // returns to be the class editor.
        auto* editor = qobject_cast<console::TClassEditor*>(&OpenEditor("acAdminClass"));
        EXPECT_NE(editor, nullptr);
        return *editor;
    }
    QTableView* Grid(console::TClassEditor& editor) { return editor.Grid(); }
    // The display text the grid shows: in edit mode the key of a head teacher or monitor, in read
    // mode the name.
    QString Shown(console::TClassEditor& editor, int row, int column) {
        return editor.Model().data(editor.Model().index(row, column), Qt::DisplayRole).toString();
    }
    // The cell's in-grid editor, opened as F2 opens it.
    template <typename Widget>
    Widget* CellEditor(console::TClassEditor& editor, int row, int column) {
        // Makes the cell current, scrolls it into view and starts editing it; the first visible
        // widget of the wanted type inside the viewport is taken as its editor, so hidden editors
        // left over from earlier cells are skipped.
        QTableView* grid = Grid(editor);
        const QModelIndex index = editor.Model().index(row, column);
        grid->setCurrentIndex(index);
        grid->scrollTo(index);
        grid->edit(index);
        for (Widget* widget : grid->viewport()->findChildren<Widget*>())
            if (widget->isVisible()) return widget;
        ADD_FAILURE() << "no editor in column " << column;
        return nullptr;
    }
    // Types text into a cell and leaves it with Enter.
    void Type(console::TClassEditor& editor, int row, int column, const QString& text) {
        auto* line = CellEditor<QLineEdit>(editor, row, column);
        ASSERT_NE(line, nullptr);
        line->setText(text);
        Leave(line);
    }
    // Enter commits the cell editor's value and closes it (on the next turn of the event loop).
    void Leave(QWidget* cellEditor) {
        // QPointer turns null if the editor is deleted, so the wait ends whether the delegate
        // deletes the editor or only hides it.
        QPointer<QWidget> open(cellEditor);
        QTest::keyClick(cellEditor, Qt::Key_Return);
        EXPECT_TRUE(WaitUntil([&] { return !open || !open->isVisible(); }));
    }
    // Chooses an entry of a cell's drop-down.
    void Choose(console::TClassEditor& editor, int row, int column, const QString& entry) {
        auto* box = CellEditor<QComboBox>(editor, row, column);
        ASSERT_NE(box, nullptr);
        // findText gives -1 for an entry the drop-down does not offer, and the assertion then
        // stops before anything is chosen.
        const int index = box->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        box->setCurrentIndex(index);
        Leave(box);
    }
    void DoubleClick(console::TClassEditor& editor, int row, int column) {
        QTableView* grid = Grid(editor);
        const QModelIndex index = editor.Model().index(row, column);
        grid->scrollTo(index);
        // Both clicks land on the cell centre; the single click makes the cell current before the
        // double click acts on it.
        const QPoint centre = grid->visualRect(index).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
    }
    // A new row with name, grade (its drop-down entry, empty for none) and number typed in.
    int AddRow(console::TClassEditor& editor, const QString& name, const QString& grade,
               const QString& number) {
        // 新增 opens a new editing row; a negative EditingRow means none was opened, and that value
        // is returned as it is.
        Press(editor, "acDBadminInsert");
        const int row = editor.Model().EditingRow();
        EXPECT_GE(row, 0);
        if (row < 0) return row;
        Type(editor, row, kName, name);
        // An empty grade leaves the drop-down untouched, which is how the checks test sends a row
        // with no grade.
        if (!grade.isEmpty()) Choose(editor, row, kGrade, grade);
        Type(editor, row, kNumber, number);
        return row;
    }
    void SwitchTo(console::TClassEditor& editor, const char* button) {
        auto* mode = editor.findChild<QToolButton*>(QString::fromLatin1(button));
        ASSERT_NE(mode, nullptr) << button;
        mode->click();
    }
    // Attachment files are named after the class key: class 7 with a PNG becomes
    // Attachment/Class/7.png under the Web folder.
    fs::path Attachments() const { return Dir.Path() / "Web" / "Attachment" / "Class"; }
    // Writes a source file outside the Web folder for the file dialog to choose.
    fs::path SourceFile(const std::string& name, const std::string& content) {
        const fs::path file = Dir.Path() / "upload" / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
};

TEST_F(ClassEditorTest, AClassAddedInTheGridIsStoredAndScoredOnTheSite) {
    console::TClassEditor& editor = Open();
    // The title ends with the name of the open page.
    EXPECT_EQ(Session->Window().windowTitle(), "朗木班级评分在线 v2.0 - 班级管理");
    EXPECT_EQ(editor.Model().rowCount(), 0);

    const int row = AddRow(editor, "实验班", "初一", "5");
    // Rows not yet stored carry negative keys counting down: the first new row gets -1, the next
    // -2.
    EXPECT_EQ(editor.Model().RowKey(row), -1) << "a new row carries a provisional key";
    EXPECT_EQ(Shown(editor, row, kGrade), "初一");
    // The next 新增 posts the row; class rows wait for 提交.
    const int next = AddRow(editor, "二班", "初二", "2");
    EXPECT_EQ(editor.Model().RowKey(next), -2);
    EXPECT_TRUE(editor.Model().IsRowPending(row));
    EXPECT_EQ(Count("select count(*) from Class"), 0);
    // One 提交 writes every pending row, so the count jumps from 0 to 2.
    Press(editor, "acDBadminPost");
    ASSERT_EQ(Count("select count(*) from Class"), 2);
    const long long id = Count("select ClassID from Class where Name='实验班'");
    // GradeID 10 is 初一; StudentNumber, MasterID and MonitorID start at 0 and Actived at 1 for a
    // class added in the grid.
    EXPECT_EQ(
        Text("select "
             "Name||'|'||GradeID||'|'||NO||'|'||StudentNumber||'|'||MasterID||'|'||MonitorID||'|'||Actived "
             "from Class where ClassID=" +
             std::to_string(id)),
        "实验班|10|5|0|0|0|1");
    // With every new row stored, no provisional key is handed out any more.
    EXPECT_EQ(editor.TempKey(), 0);
    Grid(editor)->setCurrentIndex(editor.Model().index(RowOfKey(editor, id), kName));
    EXPECT_FALSE(editor.NavigatorAction("acDBadminPost")->isEnabled()) << "nothing is pending any more";
    // The short name is the grade followed by the number in brackets: 初一 and 5 give 初一(5)班.
    EXPECT_EQ(editor.findChild<QGroupBox*>("gbBottom")->title(), "初一(5)班");
    EXPECT_TRUE(editor.findChild<QPlainTextEdit*>("memDetail")->toPlainText().contains("【班级名称】实验班"));
    // The lists the site reads came from the database again.
    ASSERT_NE(Session->State().Lists.Classes.Get()->FindByID(static_cast<int>(id)), nullptr);

    // The site, started now, offers the new class for scoring.
    const std::string password = ResetAdministrator(*Session->State().MainDb, "admin");
    ASSERT_TRUE(ToggleService());
    const TReply signedIn =
        PostForm(Port, "/AuthorizeUser", "Username=admin&Password=" + FormValue(password));
    // A successful sign-in answers with the page to go to and sets the session cookie that the
    // next request must carry.
    ASSERT_EQ(signedIn.Body, "Default.htm");
    ASSERT_FALSE(signedIn.Cookie.empty());
    const std::string today = QDate::currentDate().toString("yyyy-MM-dd").toStdString();
    // The scoring page for today's date; its body is GB18030, so the ASCII field name is looked
    // for in the raw bytes and the grade name only after GbkToUtf8.
    const TReply page = PostForm(Port, "/Get_ClassMarkPage",
                                 "seed=1&CategoryID=1&Period=0&CreateDate=" + today, signedIn.Cookie);
    EXPECT_NE(page.Body.find("txtClassScore-" + std::to_string(id)), std::string::npos)
        << GbkToUtf8(page.Body);
    EXPECT_NE(GbkToUtf8(page.Body).find("初一"), std::string::npos);
    // The second toggle stops the site again.
    ASSERT_TRUE(ToggleService());
}

TEST_F(ClassEditorTest, TheChecksRefuseWithTheirMessageAndNothingIsWritten) {
    AddClass("一班", kGrade8, 1);
    console::TClassEditor& editor = Open();
    // Each case adds a row, posts it and expects the refusal message: blanks alone count as no
    // name, surrounding blanks are ignored when names are compared, and 0 counts as no number.
    const struct {
        const char* Name;
        const char* Grade;
        const char* Number;
        const char* Message;
    } cases[] = {
        {"", "初一", "3", "班级名称不能为空。"},       {"   ", "初一", "3", "班级名称不能为空。"},
        {"一班", "初一", "2", "班级名称已经存在。"},  // names are unique in the whole school
        {" 一班 ", "初二", "2", "班级名称已经存在。"}, {"二班", "", "2", "请选择年级。"},
        {"三班", "初一", "", "班号不能为空。"},        {"三班", "初一", "0", "班号不能为空。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + "/" + c.Grade + "/" + c.Number);
        const int row = AddRow(editor, QString::fromUtf8(c.Name), QString::fromUtf8(c.Grade),
                               QString::fromUtf8(c.Number));
        EXPECT_EQ(PressExpectingMessage(editor, "acDBadminPost"), QString::fromUtf8(c.Message));
        // A refused post keeps the row open for editing, and 取消 then drops it, leaving only the
        // stored class.
        EXPECT_EQ(editor.Model().EditingRow(), row) << "the row stays for the operator to correct";
        EXPECT_EQ(Count("select count(*) from Class"), 1);
        Press(editor, "acDBadminCancel");
        EXPECT_EQ(editor.Model().rowCount(), 1);
    }
    // The class stored before the cases is unchanged.
    EXPECT_EQ(Text("select Name||'|'||GradeID||'|'||NO from Class"), "一班|11|1");
}

TEST_F(ClassEditorTest, AClassThatAUserMayScoreCannotBeDeletedAnotherGoesWithItsAttachment) {
    const int held = AddClass("一班", kGrade7, 1);
    const int loose = AddClass("二班", kGrade7, 2);
    // The teacher's ClassList names only the held class, which is enough to tie it to a user.
    AddUser("teacher", "张老师", 0, std::to_string(held));  // a list of this class alone
    fs::create_directories(Attachments());
    std::ofstream(Attachments() / (std::to_string(loose) + ".jpg")) << "picture";
    // A file whose name only begins with the loose class key belongs to another class (class 2
    // deletes 2.jpg but keeps 20.jpg), so deletion must match the whole name.
    std::ofstream(Attachments() / (std::to_string(loose) + "0.jpg")) << "another class's";
    Db().Execute("update Class set Misc=? where ClassID=?", {std::to_string(loose) + ".jpg", SqlInt(loose)});
    console::TClassEditor& editor = Open();

    Grid(editor)->setCurrentIndex(editor.Model().index(RowOfKey(editor, held), kName));
    {
        // The answers are given in order: Yes to the confirmation, then Ok to the refusal that
        // follows it.
        TDialogAnswer answers({test::Press(QMessageBox::Yes), test::Press(QMessageBox::Ok)});
        Press(editor, "acDBadminDelete");
        EXPECT_TRUE(answers.Seen());
        EXPECT_EQ(answers.Texts(),
                  (std::vector<QString>{"确定删除？", "该班级与用户授权班级数据存在关联。"}));
    }
    EXPECT_EQ(Count("select count(*) from Class where ClassID=" + std::to_string(held)), 1);
    EXPECT_GE(RowOfKey(editor, held), 0);

    Grid(editor)->setCurrentIndex(editor.Model().index(RowOfKey(editor, loose), kName));
    {
        // Answering No to the confirmation leaves both classes in place.
        TDialogAnswer no(test::Press(QMessageBox::No));
        Press(editor, "acDBadminDelete");
        EXPECT_TRUE(no.Seen());
    }
    EXPECT_EQ(Count("select count(*) from Class"), 2);
    {
        TDialogAnswer yes(test::Press(QMessageBox::Yes));
        Press(editor, "acDBadminDelete");
        EXPECT_TRUE(yes.Seen());
    }
    EXPECT_EQ(Count("select count(*) from Class where ClassID=" + std::to_string(loose)), 0);
    EXPECT_EQ(FilesIn(Attachments()), std::set<std::string>{std::to_string(loose) + "0.jpg"});
}

TEST_F(ClassEditorTest, ThePickDialogFillsTheHeadTeacherAndClosingItChangesNothing) {
    const int zhang = AddUser("zhang", "张老师", 0);
    const int li = AddUser("li", "李老师", 0);
    AddUser("ming", "小明", 1);
    const int id = AddClass("一班", kGrade7, 1);
    Db().Execute("update Class set MasterID=? where ClassID=?", {SqlInt(zhang), SqlInt(id)});
    console::TClassEditor& editor = Open();
    const int row = RowOfKey(editor, id);

    bool checked = false;
    // Runs while the pick dialog is open; the dialog's own list editor is examined and then used
    // to pick.
    TDialogAnswer pick([&](QWidget* modal) {
        auto* dialog = qobject_cast<console::TPickDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        EXPECT_EQ(dialog->windowTitle(), "选择班主任");
        console::TTableEditor& list = dialog->List();
        EXPECT_EQ(list.Model().rowCount(), 2) << "teachers only";
        EXPECT_EQ(list.Model().RowKey(list.CurrentRow()), zhang)
            << "the current head teacher is the current row";
        EXPECT_FALSE(list.NavigatorAction("acDBadminInsert")->isEnabled()) << "the list is read-only";
        // A double click on the second teacher's row picks that teacher and closes the dialog.
        for (int each = 0; each < list.Model().rowCount(); ++each)
            if (list.Model().RowKey(each) == li) {
                const QModelIndex index = list.Model().index(each, 2);
                const QPoint centre = list.Grid()->visualRect(index).center();
                QTest::mouseClick(list.Grid()->viewport(), Qt::LeftButton, {}, centre);
                QTest::mouseDClick(list.Grid()->viewport(), Qt::LeftButton, {}, centre);
            }
        checked = true;
    });
    DoubleClick(editor, row, kMaster);
    EXPECT_TRUE(pick.Seen());
    EXPECT_TRUE(checked);
    EXPECT_EQ(editor.Model().EditingRow(), row) << "the pick is an edit of the row";
    // In edit mode the cell shows the picked user's key, not the name.
    EXPECT_EQ(Shown(editor, row, kMaster).toLongLong(), li);
    EXPECT_EQ(Count("select MasterID from Class"), zhang) << "not written before 提交";
    Press(editor, "acDBadminPost");
    EXPECT_EQ(Count("select MasterID from Class"), li);

    // The hint over the cell names the head teacher.
    const QModelIndex cell = editor.Model().index(RowOfKey(editor, id), kMaster);
    // A tooltip event at the cell centre, with its global position mapped from the viewport, asks
    // the grid for its hint as a hovering mouse would.
    QHelpEvent hover(QEvent::ToolTip, Grid(editor)->visualRect(cell).center(),
                     Grid(editor)->viewport()->mapToGlobal(Grid(editor)->visualRect(cell).center()));
    QApplication::sendEvent(Grid(editor)->viewport(), &hover);
    EXPECT_EQ(QToolTip::text(), "李老师");
    // UserHint resolves any user key to a name, not only the one in the hovered cell.
    EXPECT_EQ(editor.UserHint(zhang), "张老师");
    QToolTip::hideText();

    // The monitor is one of the students (Enter on the cell opens the list as a double-click does);
    // closing the list picks nobody and leaves the row alone.
    TDialogAnswer close([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "选择班长");
        auto* dialog = qobject_cast<console::TPickDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->List().Model().rowCount(), 1);
        EXPECT_EQ(dialog->List().CurrentRow(), -1) << "no monitor yet: no row is chosen beforehand";
        // btnClose ends the dialog without a pick, so the row must not enter editing.
        Click(modal, "btnClose");
    });
    Grid(editor)->setCurrentIndex(editor.Model().index(RowOfKey(editor, id), kMonitor));
    // Enter on the monitor cell opens the list without a double click.
    QTest::keyClick(Grid(editor), Qt::Key_Return);
    EXPECT_TRUE(close.Seen());
    EXPECT_EQ(editor.Model().EditingRow(), -1);
    EXPECT_FALSE(editor.Model().HasChanges());
    EXPECT_EQ(Count("select MonitorID from Class"), 0);
}

TEST_F(ClassEditorTest, TheAttachmentIsSetReplacedOpenedAndCleared) {
    const int id = AddClass("实验班", kGrade7, 5);
    const std::string key = std::to_string(id);
    const fs::path photo = SourceFile("photo.png", std::string(5000, 'p'));
    const fs::path plan = SourceFile("plan.pdf", "%PDF plan");
    console::TClassEditor& editor = Open();

    // A row not stored yet has no key to name a file after.
    Press(editor, "acDBadminInsert");
    {
        TDialogAnswer warning(test::Press(QMessageBox::Ok));
        DoubleClick(editor, editor.Model().EditingRow(), kAttachment);
        EXPECT_TRUE(warning.Seen());
        EXPECT_EQ(warning.Text(), "请在班级创建完成后再更新附件。");
    }
    Press(editor, "acDBadminCancel");

    // Sets the file and reports what the dialog showed before it closed.
    auto setAttachment = [&](const fs::path& file) {
        QString title, shown;
        TDialogAnswer answers({[&](QWidget* modal) {
                                   title = modal->windowTitle();
                                   Click(modal, "btnOK");
                                   shown = modal->findChild<QListWidget*>("lstAttachment")->item(0)->text();
                                   Click(modal, "btnClose");
                               },
                               ChooseFile(file)});
        DoubleClick(editor, RowOfKey(editor, id), kAttachment);
        EXPECT_TRUE(answers.Seen());
        EXPECT_EQ(title, "附件管理 - 实验班 [初一(5)班]");
        return shown;
    };
    // The stored copy takes the class key and the source's extension: photo.png for class 1
    // becomes 1.png.
    EXPECT_EQ(setAttachment(photo), QString::fromStdString((Attachments() / (key + ".png")).string()));
    // The attachment is written to the database when the dialog sets it, not on 提交, so the model
    // holds no pending change.
    EXPECT_EQ(Text("select Misc from Class"), key + ".png") << "written at once";
    EXPECT_FALSE(editor.Model().HasChanges());
    EXPECT_EQ(Content(Attachments() / (key + ".png")), Content(photo));

    // Replacing with a file of another extension removes the old copy, leaving one file per class.
    setAttachment(plan);
    EXPECT_EQ(Text("select Misc from Class"), key + ".pdf");
    EXPECT_EQ(FilesIn(Attachments()), std::set<std::string>{key + ".pdf"}) << "only the new file is left";

    // Read mode opens the stored file with the desktop's handler.
    {
        // Catches the URL that read mode hands to the desktop instead of opening it.
        TUrlCatcher desktop;
        SwitchTo(editor, "btnReadMode");
        DoubleClick(editor, RowOfKey(editor, id), kAttachment);
        ASSERT_EQ(desktop.Opened.size(), 1u);
        EXPECT_EQ(desktop.Opened[0],
                  QUrl::fromLocalFile(QString::fromStdString((Attachments() / (key + ".pdf")).string())));
        SwitchTo(editor, "btnEditMode");
    }

    TDialogAnswer clear([&](QWidget* modal) {
        auto* list = modal->findChild<QListWidget*>("lstAttachment");
        EXPECT_EQ(list->count(), 1);
        Click(modal, "btnClear");
        EXPECT_EQ(list->count(), 0);
        Click(modal, "btnClose");
    });
    DoubleClick(editor, RowOfKey(editor, id), kAttachment);
    EXPECT_TRUE(clear.Seen());
    // ifnull makes a cleared Misc compare equal whether it was set to NULL or to an empty string.
    EXPECT_EQ(Text("select ifnull(Misc,'') from Class"), "");
    EXPECT_TRUE(FilesIn(Attachments()).empty());
}

TEST_F(ClassEditorTest, ACopyThatFailsOnAFullDiskKeepsTheOldAttachment) {
    const int id = AddClass("实验班", kGrade7, 5);
    const std::string key = std::to_string(id);
    fs::create_directories(Attachments());
    std::ofstream(Attachments() / (key + ".jpg")) << "old picture";
    Db().Execute("update Class set Misc=? where ClassID=?", {key + ".jpg", SqlInt(id)});
    // A 256 KiB source, four times the 64 * 1024 given to TFileSizeLimit below, whose copy is
    // expected to fail.
    const fs::path big = SourceFile("scan.pdf", std::string(256 * 1024, 's'));
    console::TClassEditor& editor = Open();

    QString shown;
    {
        TFileSizeLimit full(64 * 1024);
        TDialogAnswer answers({[&](QWidget* modal) {
                                   Click(modal, "btnOK");
                                   shown = modal->findChild<QListWidget*>("lstAttachment")->item(0)->text();
                                   Click(modal, "btnClose");
                               },
                               ChooseFile(big), test::Press(QMessageBox::Ok)});
        DoubleClick(editor, RowOfKey(editor, id), kAttachment);
        EXPECT_TRUE(answers.Seen());
        EXPECT_TRUE(answers.Text().startsWith("附件复制失败：")) << answers.Text().toStdString();
    }
    // After the failed copy the dialog still lists the old file under its old name.
    EXPECT_EQ(shown, QString::fromStdString((Attachments() / (key + ".jpg")).string()));
    EXPECT_EQ(FilesIn(Attachments()), std::set<std::string>{key + ".jpg"}) << "no half file";
    EXPECT_EQ(Content(Attachments() / (key + ".jpg")), "old picture");
    EXPECT_EQ(Text("select Misc from Class"), key + ".jpg");
    EXPECT_FALSE(editor.Model().HasChanges());
    // The window is enabled again after the failure.
    EXPECT_TRUE(Session->Window().isEnabled());
}

// Grades 10 to 12 form one three-year school system: a class moves up one grade, a class already
// in grade 12 stays there and stops being active, and an inactive class is left alone.
TEST_F(ClassEditorTest, ThePromotionMovesEveryClassInSchoolUpAndRetiresTheLastGrade) {
    const int first = AddClass("一班", kGrade7, 1);
    const int second = AddClass("二班", kGrade8, 1);
    const int last = AddClass("三班", kGrade9, 1);
    const int gone = AddClass("旧班", kGrade12, 1, false);
    console::TClassEditor& editor = Open();
    auto* promote = editor.findChild<QPushButton*>("btnClassUpdate");
    ASSERT_NE(promote, nullptr);
    EXPECT_EQ(promote->text(), "班级升级");
    auto state = [&] {
        return Text(
            "select group_concat(ClassID||':'||GradeID||':'||Actived,' ') from (select * from Class order by "
            "ClassID)");
    };
    // A snapshot of key, grade and active flag for every class, in key order.
    const std::string before = state();
    {
        // Answering No must leave every class as it was.
        TDialogAnswer no(test::Press(QMessageBox::No));
        promote->click();
        EXPECT_EQ(no.Text(), "升级全部在读班级，是否继续？");
    }
    EXPECT_EQ(state(), before);

    TDialogAnswer yes(test::Press(QMessageBox::Yes));
    promote->click();
    EXPECT_TRUE(yes.Seen());
    // The promotion finishes later, so the test waits until the table has changed and the main
    // window is enabled again.
    ASSERT_TRUE(WaitUntil([&] { return state() != before && Session->Window().isEnabled(); }));
    auto row = [&](int id) {
        return Text("select GradeID||':'||Actived from Class where ClassID=" + std::to_string(id));
    };
    EXPECT_EQ(row(first), "11:1");
    EXPECT_EQ(row(second), "12:1");
    EXPECT_EQ(row(last), "12:0") << "after the last grade of its school system a class leaves school";
    EXPECT_EQ(row(gone), "15:0") << "a class no longer in school stays where it is";
    // The site's list and the grid follow at once.
    ASSERT_TRUE(WaitUntil([&] { return Session->State().Lists.Classes.Get()->FindByID(last) == nullptr; }));
    EXPECT_EQ(Session->State().Lists.Classes.Get()->FindByID(first)->GradeID, kGrade8);
    EXPECT_EQ(Shown(editor, RowOfKey(editor, first), kGrade), "初二");
}

TEST_F(ClassEditorTest, ReadModeShowsTheNamesAndEditModeTheKeys) {
    const int zhang = AddUser("zhang", "张老师", 0);
    const int ming = AddUser("ming", "小明", 1);
    const int id = AddClass("一班", kGrade7, 1);
    Db().Execute("update Class set MasterID=?,MonitorID=? where ClassID=?",
                 {SqlInt(zhang), SqlInt(ming), SqlInt(id)});
    console::TClassEditor& editor = Open();
    auto* insert = editor.findChild<QToolButton*>("navDBadminInsert");
    ASSERT_NE(insert, nullptr);
    auto header = [&](int column) {
        return editor.Model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    };

    EXPECT_FALSE(editor.IsReadMode());
    // Edit mode marks the key columns in their headers; read mode shows plain headers.
    EXPECT_EQ(header(kMaster), "〖班主任〗●");
    EXPECT_EQ(Shown(editor, 0, kGrade), "初一");
    EXPECT_EQ(Shown(editor, 0, kMaster).toInt(), zhang);
    EXPECT_TRUE(insert->isVisibleTo(&editor));

    SwitchTo(editor, "btnReadMode");
    EXPECT_TRUE(editor.IsReadMode());
    EXPECT_EQ(header(kGrade), "年级");
    EXPECT_EQ(header(kNumber), "编号");
    EXPECT_EQ(header(kMaster), "班主任");
    EXPECT_EQ(Shown(editor, 0, kGrade), "初一");
    EXPECT_EQ(Shown(editor, 0, kMaster), "张老师");
    EXPECT_EQ(Shown(editor, 0, kMonitor), "小明");
    EXPECT_FALSE(insert->isVisibleTo(&editor));
    EXPECT_FALSE(editor.Model().flags(editor.Model().index(0, kName)).testFlag(Qt::ItemIsEditable));
    {
        // No pick in read mode.
        TDialogAnswer none(test::Press(QMessageBox::Ok));
        DoubleClick(editor, 0, kMaster);
        QTest::qWait(100);
        EXPECT_FALSE(none.Seen());
    }

    SwitchTo(editor, "btnEditMode");
    EXPECT_FALSE(editor.IsReadMode());
    EXPECT_EQ(Shown(editor, 0, kMaster).toInt(), zhang);
    EXPECT_TRUE(insert->isVisibleTo(&editor));
}

TEST_F(ClassEditorTest, TheGradeSelectorAndTheKeywordCombineAndTheDetailFollowsTheRow) {
    const int teacher = AddUser("zhang", "张老师", 0);
    AddClass("一班", kGrade7, 1);
    const int second = AddClass("二班", kGrade7, 2, true, "实验");
    AddClass("实验班", kGrade8, 1);
    AddClass("三班", kGrade8, 2);
    Db().Execute("update Class set MasterID=?,StudentNumber=45,Note='合唱团' where ClassID=?",
                 {SqlInt(teacher), SqlInt(second)});
    console::TClassEditor& editor = Open();
    auto* grades = editor.findChild<QComboBox*>("selGrade");
    ASSERT_NE(grades, nullptr);
    auto* keyword = editor.findChild<QLineEdit*>("txtSearch");
    auto* search = editor.findChild<QPushButton*>("btnSearch");
    auto names = [&] {
        QStringList shown;
        for (int row = 0; row < editor.Model().rowCount(); ++row) shown << Shown(editor, row, kName);
        return shown.join(" ");
    };
    EXPECT_EQ(grades->itemText(0), "不限");
    // 不限 first, then one entry for each of six grades.
    EXPECT_EQ(grades->count(), 1 + 6) << "不限 and the visible grades";
    EXPECT_EQ(names(), "一班 二班 实验班 三班");

    grades->setCurrentIndex(grades->findText("初一"));
    EXPECT_EQ(names(), "一班 二班");
    keyword->setText("实验");
    search->click();
    // The grade and the keyword narrow the list together; here the keyword matches the second
    // class's KeyWord and the third class's name.
    EXPECT_EQ(names(), "二班") << "a grade and a keyword (here in KeyWord) both hold";
    grades->setCurrentIndex(0);
    EXPECT_EQ(names(), "二班 实验班");
    grades->setCurrentIndex(grades->findText("初二"));
    EXPECT_EQ(names(), "实验班");
    keyword->clear();
    search->click();
    EXPECT_EQ(names(), "实验班 三班");
    grades->setCurrentIndex(0);
    EXPECT_EQ(names(), "一班 二班 实验班 三班");

    auto* box = editor.findChild<QGroupBox*>("gbBottom");
    auto* memo = editor.findChild<QPlainTextEdit*>("memDetail");
    Grid(editor)->setCurrentIndex(editor.Model().index(RowOfKey(editor, second), kName));
    EXPECT_EQ(box->title(), "初一(2)班");
    // The detail lists short name, name, head count, head teacher's name and note, one per line.
    EXPECT_EQ(
        memo->toPlainText(),
        "【班级简称】初一(2)班\n【班级名称】二班\n【班级人数】45\n【班 主 任】张老师\n【班级备注】合唱团");
    Press(editor, "acDBadminInsert");
    // A row not yet stored leaves the title and the detail empty.
    EXPECT_EQ(box->title(), "") << "a row not stored yet has no detail";
    EXPECT_EQ(memo->toPlainText(), "");
    Press(editor, "acDBadminCancel");
}

}  // namespace
}  // namespace orvanta::test
