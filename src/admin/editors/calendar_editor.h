// The school calendar editor (校历管理): one row per school year with the dates of its two terms and the
// lesson periods of each term's mornings and afternoons.
#pragma once

#include "admin/editors/table_editor.h"

namespace orvanta::console {

// Thread-safety: a widget of the UI thread.
class TCalendarEditor : public TTableEditor {
    Q_OBJECT
public:
    TCalendarEditor(orvanta::TServiceState& state, QWidget* parent = nullptr);
    // The calendar whose terms a new calendar copies (0: none); set by a double-click on a key cell.
    int CopyFromAnnualID() const { return CopyFromAnnualID_; }

protected:
    void InitField(const orvanta::TQueryColumn& column, orvanta::TQueryField& field) override;
    QString BaseSelect() const override;
    QStringList KeywordColumns() const override;
    QString OrderBy() const override;
    QStringList ColumnSpec() const override;
    void NewRecord(int row) override;
    orvanta::TRowVerdict BeforePost(orvanta::TEditedRow& row) override;
    void CellDoubleClicked(int row, int column) override;

private:
    int CopyFromAnnualID_ = 0;
};

}  // namespace orvanta::console
