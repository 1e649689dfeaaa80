// The two small text formats with which an editor describes its grid: the column spec (one entry per
// shown column: "field\twidth\ttitle\tT|F") and the control spec (one entry per column with an in-cell
// control: "field;CheckBox;ticked;unticked" or "field;CustomEdit;control;flag"). The same column format
// describes the list of a lookup drop-down.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvanta::console {

// Thread-safety: a plain value.
struct TGridColumn {
    QString Field;  // matched against the result's columns without regard to case
    int Width = 10;  // characters
    QString Title;
    bool ReadOnly = false;
};

enum class TControlKind { CheckBox, CustomEdit };

// Thread-safety: a plain value.
struct TCellControl {
    QString Field;
    TControlKind Kind = TControlKind::CheckBox;
    QString Ticked = QStringLiteral("1"), Unticked = QStringLiteral("0");  // check boxes
    QString Control;                                                       // bound controls
};

// Entries that do not have the four fields are skipped; a width that is no number gives 10.
std::vector<TGridColumn> ParseColumnSpec(const QStringList& entries);
std::vector<TCellControl> ParseControlSpec(const QStringList& entries);

// The control bound to field (without regard to case), or nullptr.
const TCellControl* FindControl(const std::vector<TCellControl>& controls, const QString& field);

}  // namespace orvanta::console
