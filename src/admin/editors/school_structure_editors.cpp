/*
 * Two table editors, for school systems and for grades. Each gives its table editor the select,
 * the keyword columns, the order, the grid columns and the defaults of a new row. Each hands the
 * checks before a post or a delete to the school check functions over the editor's Database(). The
 * grade editor also registers the school system names as the lookup sesSchoolSystem, which its
 * control spec names for the SchoolSystemID column, and it reloads the lookups before ApplyMode.
 */
#include "admin/editors/school_structure_editors.h"

#include "admin/editors/dataset_model.h"
#include "admin/editors/editor_fields.h"
#include "school/grade_checks.h"
#include "school/school_system_checks.h"
#include "web/service_state.h"

namespace orvanta::console {

using orvanta::TQueryValue;

TSchoolSystemEditor::TSchoolSystemEditor(orvanta::TServiceState& state, QWidget* parent)
    : TTableEditor(state, QStringLiteral("学制管理"), parent) {
    ApplyMode();
}

void TSchoolSystemEditor::InitField(const orvanta::TQueryColumn& column, orvanta::TQueryField& field) {
    TTableEditor::InitField(column, field);
    SizeText(field, "Name", 40);
}

QString TSchoolSystemEditor::BaseSelect() const {
    return QStringLiteral("select SchoolSystemID,Name,Years,ViewIndex,Visibled from SchoolSystem");
}

QStringList TSchoolSystemEditor::KeywordColumns() const { return {QStringLiteral("Name")}; }

QString TSchoolSystemEditor::OrderBy() const {
    return QStringLiteral("order by ViewIndex,SchoolSystemID,Name COLLATE chinese_asc");
}

QStringList TSchoolSystemEditor::ColumnSpec() const {
    return {QStringLiteral("SchoolSystemID\t6\tID\tT"), QStringLiteral("Name\t20\t名称\tF"),
            QStringLiteral("Years\t8\t年限\tF"), QStringLiteral("ViewIndex\t8\t序号\tF")};
}

void TSchoolSystemEditor::NewRecord(int row) {
    SetField(row, "Years", TQueryValue::Integer(0));
    // A new school system takes as its ViewIndex the count of the model's rows at the moment the
    // row is made.
    SetField(row, "ViewIndex", TQueryValue::Integer(Model().rowCount()));
    SetField(row, "Visibled", TQueryValue::Integer(1));
}

orvanta::TRowVerdict TSchoolSystemEditor::BeforePost(orvanta::TEditedRow& row) {
    return orvanta::CheckSchoolSystemPost(Database(), row);
}

orvanta::TRowVerdict TSchoolSystemEditor::BeforeDelete(const orvanta::TEditedRow& row) {
    return orvanta::CheckSchoolSystemDelete(Database(), row);
}

TGradeEditor::TGradeEditor(orvanta::TServiceState& state, QWidget* parent)
    : TTableEditor(state, QStringLiteral("年级管理"), parent) {
    // This lookup name must match the one in ControlSpec for the SchoolSystemID column to use it.
    AddLookup(QStringLiteral("sesSchoolSystem"),
              NameList(Database(),
                       "Select SchoolSystemID,Name From SchoolSystem order by SchoolSystemID,ViewIndex,Name COLLATE "
                       "chinese_asc",
                       "SchoolSystemID"));
    ReloadLookups();
    ApplyMode();
}

void TGradeEditor::InitField(const orvanta::TQueryColumn& column, orvanta::TQueryField& field) {
    TTableEditor::InitField(column, field);
    SizeText(field, "Name", 40);
}

// Every column of Grade is read, including Visibled, which ColumnSpec and ControlSpec use.
QString TGradeEditor::BaseSelect() const { return QStringLiteral("select * from Grade"); }

QStringList TGradeEditor::KeywordColumns() const { return {QStringLiteral("Name")}; }

QString TGradeEditor::OrderBy() const {
    return QStringLiteral("order by SchoolSystemID,ViewIndex,Name COLLATE chinese_asc,GradeID");
}

QStringList TGradeEditor::ColumnSpec() const {
    return {QStringLiteral("GradeID\t6\tID\tT"), QStringLiteral("Name\t20\t名称\tF"),
            QStringLiteral("SchoolSystemID\t8\t学制\tT"), QStringLiteral("ViewIndex\t8\t序号\tF"),
            QStringLiteral("Visibled\t4\t显示\tF")};
}

QStringList TGradeEditor::ControlSpec() const {
    // Visibled is edited as a check box with the values 1 and 0.
    return {QStringLiteral("SchoolSystemID;CustomEdit;sesSchoolSystem;T"), QStringLiteral("Visibled;CheckBox;1;0")};
}

void TGradeEditor::NewRecord(int row) { SetField(row, "Visibled", TQueryValue::Integer(1)); }

orvanta::TRowVerdict TGradeEditor::BeforePost(orvanta::TEditedRow& row) {
    // Unlike the other checks in these two editors, the grade check also gets the editor's shared
    // lists.
    return orvanta::CheckGradePost(Database(), Lists(), row);
}

orvanta::TRowVerdict TGradeEditor::BeforeDelete(const orvanta::TEditedRow& row) {
    return orvanta::CheckGradeDelete(Database(), row);
}

}  // namespace orvanta::console
