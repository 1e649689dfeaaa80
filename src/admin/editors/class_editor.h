// The class editor (班级管理): every class of the school with its grade, number, head count, head
// teacher, monitor, attachment, note and keywords. Edit mode shows the raw keys with the grade drop-down,
// read mode the names; a grade selector narrows the list, a detail panel describes the current class,
// and the yearly promotion moves every class in school up one grade.
#pragma once

#include <QString>
#include <filesystem>
#include <vector>

#include "admin/editors/table_editor.h"

class QComboBox;
class QPushButton;

namespace orvanta::console {

// Thread-safety: a widget of the UI thread, as TTableEditor. The promotion runs on a pool thread while
// the main window is disabled; it touches only the database, which locks for itself.
class TClassEditor : public TTableEditor {
    Q_OBJECT
public:
    explicit TClassEditor(orvanta::TServiceState& state, QWidget* parent = nullptr);

    // Reads the grade drop-down and the grade selector again (a grade's name or visibility changed).
    void ReloadLookups() override;
    // The detail panel shows class classId, or is emptied when there is no such stored class.
    void ShowClassDetail(long long classId);
    // The attachment folder of classes.
    std::filesystem::path AttachmentFolder();
    // The name of user userId as the hint of a head-teacher or monitor cell shows it ("" for nobody).
    QString UserHint(long long userId);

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
    // Posted class rows wait for 提交 or 更新 (or an attachment change).
    bool SavesEachPost() const override { return false; }
    void AfterApply() override;
    void AfterDelete(const orvanta::TEditedRow& row) override;
    void CellDoubleClicked(int row, int column) override;
    void CurrentRowChanged(int row) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTopBarAdditions();
    void ReloadGradeSelector();
    // The field a shown column reads ("" past the last column).
    QString FieldOfColumn(int column);
    void PickUser(int row, const QString& field);
    void EditAttachment(int row);
    void OpenStoredAttachment(int row);
    void Promote();
    // The attachment files of deleted classes go once their rows are gone from the database.
    void RemoveAttachmentsOfDeletedClasses();

    TLookupList* GradeList_ = nullptr;  // the grade drop-down's list, owned by the base
    QComboBox* SelGrade_ = nullptr;
    QPushButton* BtnClassUpdate_ = nullptr;
    std::vector<long long> DeletedKeys_;
    bool ShowingDetail_ = false;
    bool Promoting_ = false;
};

}  // namespace orvanta::console
