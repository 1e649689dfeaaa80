// The mark editor (评分管理): the scores duty staff entered on the site, to see, correct, add and delete.
#pragma once

#include "admin/editors/table_editor.h"

namespace orvanta::console {

// Thread-safety: a widget of the UI thread.
class TMarkEditor : public TTableEditor {
    Q_OBJECT
public:
    TMarkEditor(orvanta::TServiceState& state, QWidget* parent = nullptr);

protected:
    void InitField(const orvanta::TQueryColumn& column, orvanta::TQueryField& field) override;
    QString BaseSelect() const override;
    QStringList KeywordColumns() const override;
    QString OrderBy() const override;
    QStringList ColumnSpec() const override;
    QStringList ControlSpec() const override;
    void NewRecord(int row) override;
    orvanta::TRowVerdict BeforePost(orvanta::TEditedRow& row) override;
    bool SavesEachPost() const override { return false; }
};

}  // namespace orvanta::console
