/*
 * Specialises the table editor for the Annual table, the school calendars. Its overrides name the
 * fields' sizes and types, the base query, the keyword column, the order and the columns shown,
 * fill a new row, and check a row before it is posted. A double-click on a stored row's ID cell
 * remembers that calendar and runs the insert action; NewRecord copies the remembered calendar's
 * term dates and periods into the new row.
 */
#include "admin/editors/calendar_editor.h"

#include <QDate>

#include "admin/editors/dataset_model.h"
#include "admin/editors/editor_fields.h"
#include "school/calendar_checks.h"
#include "storage/sqlite_db.h"
#include "web/service_state.h"

namespace orvanta::console {

using orvanta::TQueryValue;

namespace {

// The order of both arrays matches dates[] and periods[] in NewRecord, where index i pairs each
// value with its field.
constexpr const char* kDateFields[] = {"Term1StartDate", "Term1EndDate", "Term2StartDate", "Term2EndDate"};
constexpr const char* kPeriodFields[] = {"Term1AM", "Term1PM", "Term2AM", "Term2PM"};

}  // namespace

TCalendarEditor::TCalendarEditor(orvanta::TServiceState& state, QWidget* parent)
    : TTableEditor(state, QStringLiteral("校历管理"), parent) {
    ApplyMode();
}

void TCalendarEditor::InitField(const orvanta::TQueryColumn& column, orvanta::TQueryField& field) {
    TTableEditor::InitField(column, field);
    SizeText(field, "Name", 40);
    // Marked Date, these fields get the date editor of the cell delegate.
    for (const char* name : kDateFields)
        if (IsField(field, name)) field.Type = orvanta::TFieldType::Date;
    for (const char* name : kPeriodFields) SizeText(field, name, 200);
}

QString TCalendarEditor::BaseSelect() const { return QStringLiteral("select * from Annual"); }

QStringList TCalendarEditor::KeywordColumns() const { return {QStringLiteral("Name")}; }

// Equal names show the newest ID first.
QString TCalendarEditor::OrderBy() const { return QStringLiteral("order by Name COLLATE chinese_asc,AnnualID desc"); }

QStringList TCalendarEditor::ColumnSpec() const {
    return {QStringLiteral("AnnualID\t6\tID\tT"),
            QStringLiteral("Name\t20\t名称\tF"),
            QStringLiteral("Term1StartDate\t20\t第1学期起始日期\tF"),
            QStringLiteral("Term1EndDate\t20\t第1学期终止日期\tF"),
            QStringLiteral("Term2StartDate\t20\t〖第2学期起始日期〗\tF"),
            QStringLiteral("Term2EndDate\t20\t〖第2学期终止日期〗\tF"),
            QStringLiteral("Term1AM\t40\t〖第1学期上午课时〗\tF"),
            QStringLiteral("Term1PM\t40\t〖第1学期下午课时〗\tF"),
            QStringLiteral("Term2AM\t40\t〖第2学期上午课时〗\tF"),
            QStringLiteral("Term2PM\t40\t〖第2学期下午课时〗\tF")};
}

void TCalendarEditor::NewRecord(int row) {
    // The name defaults to the current year's number, even when nothing else is copied.
    SetField(row, "Name", TQueryValue::Text(std::to_string(QDate::currentDate().year())));
    // CopyFromAnnualID_ is never reset in this code, so each later insert copies the same calendar
    // until another double-click picks a different one.
    if (CopyFromAnnualID_ <= 0) return;
    orvanta::TAnnualData source;
    try {
        Database().LoadAnnual(CopyFromAnnualID_, source);
    } catch (const orvanta::ESQLite3&) {
        return;  // the remembered calendar is gone: nothing to copy
    }
    if (source.AnnualID <= 0) return;
    // The dates are stored as day serials; 0 or less means unset, and the cast drops any fraction,
    // e.g. 45000.75 gives day 45000.
    const double dates[] = {source.Term1StartDate, source.Term1EndDate, source.Term2StartDate, source.Term2EndDate};
    for (int i = 0; i < 4; ++i)
        if (dates[i] > 0)
            SetField(row, kDateFields[i], TQueryValue::Date(orvanta::TDate::FromSerial(static_cast<long>(dates[i]))));
    const std::string* periods[] = {&source.Term1AM, &source.Term1PM, &source.Term2AM, &source.Term2PM};
    for (int i = 0; i < 4; ++i)
        if (!periods[i]->empty()) SetField(row, kPeriodFields[i], TQueryValue::Text(*periods[i]));
}

orvanta::TRowVerdict TCalendarEditor::BeforePost(orvanta::TEditedRow& row) {
    return orvanta::CheckCalendarPost(Database(), row);
}

void TCalendarEditor::CellDoubleClicked(int row, int column) {
    // A double-click on a stored calendar's key starts a new calendar with its terms.
    if (column != 0 || Model().EditingRow() >= 0 || Model().RowKey(row) <= 0) return;
    CopyFromAnnualID_ = static_cast<int>(Model().RowKey(row));
    RunAction(QStringLiteral("acDBadminInsert"));
}

}  // namespace orvanta::console
