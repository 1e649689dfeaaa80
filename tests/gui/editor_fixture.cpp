/*
 * Builds on the running console. An editor is opened through its side-bar action and then looked
 * up by the same action name. Cells are addressed by field name through the editor's dataset
 * model, and navigator buttons are pressed by action name. The database and the web service are
 * read back directly for checks. Cell and SetCell depend on ColumnOf, and SiteGet needs the
 * service started on Port.
 */
#include "editor_fixture.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>

#include <QAction>
#include <QStackedWidget>

#include <sstream>

#include "admin/editors/dataset_model.h"
#include "admin/main_window.h"
#include "base/encoding.h"
#include "web/service_state.h"

namespace orvanta::test {

console::TTableEditor& EditorTest::OpenEditor(const char* actionName) {
    Session->Window().Action(actionName)->trigger();
    console::TTableEditor* editor = Session->Window().EditorFor(QString::fromLatin1(actionName));
    EXPECT_NE(editor, nullptr) << actionName;
    auto* panel = Session->Window().findChild<QStackedWidget*>("EmbeddedFormPanel");
    // The trigger only asks for the page, so the helper waits until the stacked panel actually
    // shows this editor.
    EXPECT_TRUE(WaitUntil([&] { return panel->currentWidget() == editor; })) << actionName;
    return *editor;
}

int EditorTest::ColumnOf(console::TTableEditor& editor, const QString& field) {
    const auto& columns = editor.Model().Columns();
    // Field names are matched case-insensitively, and the first matching column wins.
    for (int column = 0; column < editor.Model().columnCount(); ++column)
        if (columns[column].Field.compare(field, Qt::CaseInsensitive) == 0) return column;
    return -1;
}

bool EditorTest::SetCell(console::TTableEditor& editor, int row, const QString& field, const QVariant& value) {
    const int column = ColumnOf(editor, field);
    if (column < 0) {
        ADD_FAILURE() << "no column " << field.toStdString();
        return false;
    }
    console::TDatasetModel& model = editor.Model();
    const QModelIndex index = model.index(row, column);
    // Checkbox columns take a Qt::CheckState under CheckStateRole, so the value becomes Checked or
    // Unchecked by its truth. Other columns take the value as is under EditRole.
    if (model.flags(index) & Qt::ItemIsUserCheckable)
        return model.setData(index, value.toBool() ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    return model.setData(index, value, Qt::EditRole);
}

QVariant EditorTest::Cell(console::TTableEditor& editor, int row, const QString& field, int role) {
    // An unknown field gives column -1, hence an invalid index, and so an empty QVariant.
    return editor.Model().index(row, ColumnOf(editor, field)).data(role);
}

void EditorTest::Press(console::TTableEditor& editor, const char* actionName) {
    QAction* action = editor.NavigatorAction(QString::fromLatin1(actionName));
    ASSERT_NE(action, nullptr) << actionName;
    // A disabled action would do nothing on trigger; asserting first stops the test from going on
    // as if the press had happened.
    ASSERT_TRUE(action->isEnabled()) << actionName << " is disabled";
    action->trigger();
    // One round of events, so the immediate effects of the press are in place before the test
    // reads on.
    QApplication::processEvents();
}

QString EditorTest::PressExpectingMessage(console::TTableEditor& editor, const char* actionName) {
    // The answer must exist before the press, because the box can appear inside the trigger call.
    TDialogAnswer answer(test::Press(QMessageBox::Ok));
    Press(editor, actionName);
    EXPECT_TRUE(WaitUntil([&] { return answer.Seen(); })) << "no message after " << actionName;
    return answer.Text();
}

int EditorTest::RowOfKey(console::TTableEditor& editor, long long key) {
    // A linear scan that returns the first row whose key matches.
    for (int row = 0; row < editor.Model().rowCount(); ++row)
        if (editor.Model().RowKey(row) == key) return row;
    return -1;
}

void EditorTest::Exec(const std::string& sql) { ASSERT_TRUE(Session->State().MainDb->ExecuteSafe(sql)) << sql; }

long long EditorTest::Count(const std::string& sql) { return Session->State().MainDb->QueryInt64Safe(sql); }

std::string EditorTest::Text(const std::string& sql) { return Session->State().MainDb->QueryTextSafe(sql); }

std::string EditorTest::SiteGet(const std::string& target) {
    Poco::Net::HTTPClientSession client("127.0.0.1", static_cast<Poco::UInt16>(Port));
    // A ten-second timeout makes a stuck service fail the request instead of hanging the test.
    client.setTimeout(Poco::Timespan(10, 0));
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, target, Poco::Net::HTTPMessage::HTTP_1_1);
    client.sendRequest(request);
    Poco::Net::HTTPResponse response;
    std::istream& body = client.receiveResponse(response);
    std::ostringstream bytes;
    Poco::StreamCopier::copyStream(body, bytes);
    // Converted so tests can compare the page with UTF-8 string literals.
    return GbkToUtf8(bytes.str());
}

}  // namespace orvanta::test
