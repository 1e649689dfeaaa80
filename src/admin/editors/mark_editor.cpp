/*
 * A table editor over the Mark table that shows marks newest first, searches the Note column by
 * keyword, and binds four columns to name drop-downs of categories, grades, classes and users. It
 * fixes the text sizes and date types of some fields, fills new rows with defaults, and leaves the
 * check of a posted row to CheckMarkPost.
 */
#include "admin/editors/mark_editor.h"

#include <QDateTime>

#include "admin/editors/editor_fields.h"
#include "school/mark_checks.h"
#include "web/service_state.h"

namespace orvanta::console {

using orvanta::TQueryValue;

namespace {

// The current local time with whole seconds; milliseconds are dropped, and month and day are cast
// to the unsigned parts TDate takes.
TQueryValue Now() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate day = now.date();
    const QTime time = now.time();
    return TQueryValue::DateTime(
        orvanta::TDate(day.year(), static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day())), time.hour(),
        time.minute(), time.second());
}

}  // namespace

TMarkEditor::TMarkEditor(orvanta::TServiceState& state, QWidget* parent)
    : TTableEditor(state, QStringLiteral("评分管理"), parent) {
    // Each lookup's name matches the third part of a ControlSpec entry (for example sesCategory
    // for CategoryID), which is how a drop-down column finds its list.
    AddLookup(QStringLiteral("sesCategory"),
              NameList(Database(), "Select CategoryID,Name From Category order by CategoryID,Name COLLATE chinese_asc",
                       "CategoryID"));
    AddLookup(QStringLiteral("sesGrade"),
              NameList(Database(), "Select GradeID,Name From Grade order by GradeID,Name COLLATE chinese_asc", "GradeID"));
    AddLookup(QStringLiteral("sesClass"),
              NameList(Database(), "Select ClassID,Name From Class order by ClassID,Name COLLATE chinese_asc", "ClassID"));
    AddLookup(QStringLiteral("sesUser"),
              NameList(Database(), "Select UserID,Name From User order by UserID,Name COLLATE chinese_asc", "UserID"));
    // The lists are read once, after all four have been added.
    ReloadLookups();
    ApplyMode();
}

void TMarkEditor::InitField(const orvanta::TQueryColumn& column, orvanta::TQueryField& field) {
    // The base hook runs first, so the sizes and types set below override whatever it chose.
    TTableEditor::InitField(column, field);
    SizeText(field, "Note", 255);
    SizeText(field, "ScoreDetail", 255);
    if (IsField(field, "CreateDate")) field.Type = orvanta::TFieldType::Date;
    if (IsField(field, "MarkDateTime")) field.Type = orvanta::TFieldType::DateTime;
}

QString TMarkEditor::BaseSelect() const { return QStringLiteral("select * from Mark"); }

QStringList TMarkEditor::KeywordColumns() const { return {QStringLiteral("Note")}; }

QString TMarkEditor::OrderBy() const { return QStringLiteral("order by MarkID desc"); }

QStringList TMarkEditor::ColumnSpec() const {
    return {QStringLiteral("MarkID\t6\tID\tT"),           QStringLiteral("CategoryID\t10\t评分项目\tT"),
            QStringLiteral("GradeID\t10\t年级\tT"),        QStringLiteral("ClassID\t14\t班级\tT"),
            QStringLiteral("Period\t6\t节次\tF"),          QStringLiteral("Score\t6\t分数\tF"),
            QStringLiteral("ScoreDetail\t20\t细则分数\tF"), QStringLiteral("Note\t30\t〖备注〗\tF"),
            QStringLiteral("MarkerID\t8\t评分人\tT"),       QStringLiteral("CreateDate\t12\t评分日期\tF"),
            QStringLiteral("MarkDateTime\t20\t录入时间\tF")};
}

// Each entry gives, separated by semicolons, a field, its control kind, the lookup it uses and a
// flag.
QStringList TMarkEditor::ControlSpec() const {
    return {QStringLiteral("CategoryID;CustomEdit;sesCategory;T"), QStringLiteral("GradeID;CustomEdit;sesGrade;T"),
            QStringLiteral("ClassID;CustomEdit;sesClass;T"), QStringLiteral("MarkerID;CustomEdit;sesUser;T")};
}

// One Now() value feeds both timestamps, so CreateDate and MarkDateTime start out equal;
// CreateDate is typed Date in InitField, MarkDateTime DateTime. Period and MarkerID start at 0.
void TMarkEditor::NewRecord(int row) {
    const TQueryValue now = Now();
    SetField(row, "Period", TQueryValue::Integer(0));
    SetField(row, "CreateDate", now);
    SetField(row, "MarkDateTime", now);
    SetField(row, "MarkerID", TQueryValue::Integer(0));
}

// The current time is passed in, so the check sees the moment of posting rather than when the row
// was begun.
orvanta::TRowVerdict TMarkEditor::BeforePost(orvanta::TEditedRow& row) {
    return orvanta::CheckMarkPost(Database(), Lists(), row, Now());
}

}  // namespace orvanta::console
