// The editors of what is scored and how: score schemes (评分方案管理), categories (评分项目管理) and the
// detail rules of detailed categories (评分细则管理).
#pragma once

#include "admin/editors/table_editor.h"

class QComboBox;

namespace orvanta::console {

// Thread-safety: a widget of the UI thread.
class TScoreSchemeEditor : public TTableEditor {
    Q_OBJECT
public:
    TScoreSchemeEditor(orvanta::TServiceState& state, QWidget* parent = nullptr);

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

// Thread-safety: a widget of the UI thread.
class TCategoryEditor : public TTableEditor {
    Q_OBJECT
public:
    TCategoryEditor(orvanta::TServiceState& state, QWidget* parent = nullptr);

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
    bool SavesEachPost() const override { return false; }
};

// The ordered detail rules of one category, each with the scheme its score is given by.
// Thread-safety: a widget of the UI thread.
class TScoreStandardEditor : public TTableEditor {
    Q_OBJECT
public:
    TScoreStandardEditor(orvanta::TServiceState& state, QWidget* parent = nullptr);
    void ReloadLookups() override;
    QComboBox* CategorySelector() const { return SelCategory_; }

protected:
    void InitField(const orvanta::TQueryColumn& column, orvanta::TQueryField& field) override;
    QString BaseSelect() const override;
    QStringList KeywordColumns() const override;
    QString OrderBy() const override;
    QStringList FilterConditions() const override;
    QStringList ColumnSpec() const override;
    QStringList ControlSpec() const override;
    void NewRecord(int row) override;
    orvanta::TRowVerdict BeforePost(orvanta::TEditedRow& row) override;
    orvanta::TRowVerdict BeforeDelete(const orvanta::TEditedRow& row) override;

private:
    QComboBox* SelCategory_ = nullptr;
};

}  // namespace orvanta::console
