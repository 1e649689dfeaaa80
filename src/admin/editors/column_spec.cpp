/*
 * Parses the two spec formats into column and control records, skipping malformed entries rather
 * than failing, and finds a field's control by name.
 */
#include "admin/editors/column_spec.h"

namespace orvanta::console {

std::vector<TGridColumn> ParseColumnSpec(const QStringList& entries) {
    std::vector<TGridColumn> columns;
    for (const QString& entry : entries) {
        const QStringList parts = entry.split(QLatin1Char('\t'));
        // An entry with an empty field, or without exactly four parts, is dropped; so a title that
        // contains a tab loses its whole column.
        if (parts.size() != 4 || parts[0].trimmed().isEmpty()) continue;
        TGridColumn column;
        column.Field = parts[0].trimmed();
        bool ok = false;
        const int width = parts[1].trimmed().toInt(&ok);
        // A width that is zero, negative or not a number becomes 10; for example, "x" and "-3"
        // both give 10.
        column.Width = ok && width > 0 ? width : 10;
        // The title is kept untrimmed. Only T, in either case, marks a column read-only; anything
        // else leaves it editable.
        column.Title = parts[2];
        column.ReadOnly = parts[3].trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
        columns.push_back(column);
    }
    return columns;
}

std::vector<TCellControl> ParseControlSpec(const QStringList& entries) {
    std::vector<TCellControl> controls;
    for (const QString& entry : entries) {
        const QStringList parts = entry.split(QLatin1Char(';'));
        if (parts.size() != 4 || parts[0].trimmed().isEmpty()) continue;
        TCellControl control;
        control.Field = parts[0].trimmed();
        const QString kind = parts[1].trimmed();
        if (kind.compare(QLatin1String("CheckBox"), Qt::CaseInsensitive) == 0) {
            control.Kind = TControlKind::CheckBox;
            // CheckBox keeps the stored texts for ticked and unticked. CustomEdit keeps the
            // control name and ignores the fourth part. Any other kind is skipped.
            control.Ticked = parts[2].trimmed();
            control.Unticked = parts[3].trimmed();
        } else if (kind.compare(QLatin1String("CustomEdit"), Qt::CaseInsensitive) == 0) {
            control.Kind = TControlKind::CustomEdit;
            control.Control = parts[2].trimmed();
        } else {
            continue;
        }
        controls.push_back(control);
    }
    return controls;
}

const TCellControl* FindControl(const std::vector<TCellControl>& controls, const QString& field) {
    // When a field is listed twice, the first entry wins.
    for (const TCellControl& control : controls)
        if (control.Field.compare(field, Qt::CaseInsensitive) == 0) return &control;
    return nullptr;
}

}  // namespace orvanta::console
