// The console's table editors driven as an operator drives them: open one from the side bar, type into
// its cells, press its navigator buttons, answer its boxes; and the database file and the site read back.
#pragma once

#include <QString>
#include <QVariant>
#include <string>

#include "admin/editors/table_editor.h"
#include "console_fixture.h"

namespace orvanta::test {

// Thread-safety: belongs to the test's (UI) thread.
class EditorTest : public ConsoleTest {
protected:
    void SetUp() override { StartConsole(); }
    // Shows the editor of the side-bar action and waits until it is in the panel.
    console::TTableEditor& OpenEditor(const char* actionName);
    // The shown column of a field, -1 when the grid does not show it.
    static int ColumnOf(console::TTableEditor& editor, const QString& field);
    // Types a value into a row's cell as the cell editor hands it to the grid.
    static bool SetCell(console::TTableEditor& editor, int row, const QString& field, const QVariant& value);
    static QVariant Cell(console::TTableEditor& editor, int row, const QString& field, int role = Qt::DisplayRole);
    // Presses a navigator button (by action name, e.g. "acDBadminPost").
    static void Press(console::TTableEditor& editor, const char* actionName);
    // Presses a navigator button whose press shows one message box, answers it with OK and returns its text.
    static QString PressExpectingMessage(console::TTableEditor& editor, const char* actionName);
    // The row with that key, -1 when the grid has none.
    static int RowOfKey(console::TTableEditor& editor, long long key);

    void Exec(const std::string& sql);
    long long Count(const std::string& sql);
    std::string Text(const std::string& sql);
    // The body of a GET of the running service, read as GB18030 and returned as UTF-8.
    std::string SiteGet(const std::string& target);
};

}  // namespace orvanta::test
