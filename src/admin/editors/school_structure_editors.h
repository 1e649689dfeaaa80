// The editors of the top of the school's structure: school systems (学制管理) and grades (年级管理).
#pragma once

#include "admin/editors/table_editor.h"

namespace orvanta::console {

// Thread-safety: a widget of the UI thread.
class TSchoolSystemEditor : public TTableEditor {
    Q_OBJECT
public:
    TSchoolSystemEditor(orvanta::TServiceState& state, QWidget* parent = nullptr);

protected:
    void InitField(const orvanta::TQueryColumn& column, orvanta::TQueryField& field) override;
    QString BaseSelect() const override;
    QStringList KeywordColumns() const override;
    QString OrderBy() const override;
    QStringList ColumnSpec() const override;
    void NewRecord(int row) override;
    orvanta::TRowVerdict BeforePost(orvanta::TEditedRow& row) override;
    orvanta::TRowVerdict BeforeDelete(const orvanta::TEditedRow& row) override;
};

// Thread-safety: a widget of the UI thread.
class TGradeEditor : public TTableEditor {
    Q_OBJECT
public:
    TGradeEditor(orvanta::TServiceState& state, QWidget* parent = nullptr);

protected:
    void InitField(const orvanta::TQueryColumn& column, orvanta::TQueryField& field) override;
    QString BaseSelect() const override;
    QStringList KeywordColumns() const override;
    QString OrderBy() const override;
    QStringList ColumnSpec() const override;
    QStringList ControlSpec() const override;
    void NewRecord(int row) override;
    orvanta::TRowVerdict BeforePost(orvanta::TEditedRow& row) override;
    orvanta::TRowVerdict BeforeDelete(const orvanta::TEditedRow& row) override;
};

}  // namespace orvanta::console
