// The school term of a date and its weeks, as the week selectors of the site and the console list them.
#include "storage/orvanta_db.h"

namespace orvanta {

std::vector<TDate> TSchoolTerm::WeekMondays() const {
    std::vector<TDate> mondays;
    // A term that was not found has TermNumber 0 and has no weeks.
    if (TermNumber == 0) return mondays;
    const TDate last = End.Monday();
    // Weeks run from the Monday of Start to the Monday of End inclusive, so a partial first week
    // still counts. For example, a Wednesday start and an end on the Friday two weeks later give
    // three Mondays.
    for (TDate week = Start.Monday(); week <= last; week = week.AddDays(7)) mondays.push_back(week);
    return mondays;
}

int TSchoolTerm::WeekOf(const TDate& date) const {
    // Returns a 1-based week number, or 0 when the date falls before the first Monday or after the
    // last window.
    int selected = 0, number = 1;
    for (const TDate& monday : WeekMondays()) {
        // A Monday lies in two windows; the later week wins.
        if (monday <= date && date <= monday.AddDays(7)) selected = number;
        ++number;
    }
    return selected;
}

namespace {

// Columns 0 to 2 follow TermQuery's select list: the name, then the start and end as Julian day
// numbers.
TSchoolTerm TermOfRow(const TSQLiteTable& table, int term) {
    TSchoolTerm found;
    found.TermNumber = term;
    found.Name = table.ReadTextOrEmpty(0);
    found.Start = TDate::FromJulian(table.ReadFloat(1));
    found.End = TDate::FromJulian(table.ReadFloat(2));
    return found;
}

// Builds the query for term 1 or 2 from the column-name prefix. Among the Annual rows whose term
// spans the date, the highest AnnualID wins.
std::string TermQuery(int term, const TDate& date) {
    const std::string day = SqlDay(date);
    const std::string t = "Term" + std::to_string(term);
    return "select Name," + t + "StartDate," + t + "EndDate from Annual where date(" + t + "StartDate)<=" + day +
           " and " + day + "<=date(" + t + "EndDate) order by AnnualID desc limit 1;";
}

// A stored day of zero or less counts as unset, so the row is skipped.
bool HasTermDates(const TSQLiteTable& table) { return table.ReadFloat(1) > 0 && table.ReadFloat(2) > 0; }

}  // namespace

TSchoolTerm FindSchoolTerm(TSQLite3DB& connection, const TDate& date) {
    // Term 1 is tried before term 2, and the first match is returned.
    for (int term = 1; term <= 2; ++term) {
        auto table = connection.Query(TermQuery(term, date));
        if (table->RowCount() > 0 && HasTermDates(*table)) return TermOfRow(*table, term);
    }
    return {};
}

TSchoolTerm TDBOrvanta::FindSchoolTerm(const TDate& date, bool safe) {
    // With safe false the query goes straight to the connection. Otherwise it goes through
    // QuerySafe, and a null table counts as no match.
    if (!safe) return orvanta::FindSchoolTerm(*Db_, date);
    for (int term = 1; term <= 2; ++term) {
        auto table = QuerySafe(TermQuery(term, date));
        if (table && table->RowCount() > 0 && HasTermDates(*table)) return TermOfRow(*table, term);
    }
    return {};
}

TWeekCombo TDBOrvanta::WeekCombo(const TDate& date) {
    TWeekCombo combo;
    const TSchoolTerm term = FindSchoolTerm(date, false);
    if (term.TermNumber == 0) {
        // With no term there is a single N/A item and SelectedIndex keeps its default.
        combo.Items.push_back("N/A");
        return combo;
    }
    combo.Items.push_back(term.Name + " 第" + std::to_string(term.TermNumber) + "学期");
    int number = 1;
    for (const TDate& monday : term.WeekMondays())
        combo.Items.push_back("第" + std::to_string(number++) + "周 " + monday.Iso());
    // WeekOf is 1-based and the header item sits at index 0, so week n is Items[n] and a result of
    // 0 selects the header.
    combo.SelectedIndex = term.WeekOf(date);
    return combo;
}

}  // namespace orvanta
