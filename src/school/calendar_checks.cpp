/*
 * Validates an Annual row for the calendar editor and returns the first failing message. The
 * checks run in order: a nonempty unique name, the first term's dates, the optional second term's
 * dates, then the four period lists. Each list item is split at its dash into two clock times.
 * Each time is read digit by digit into seconds of the day, so the end can be compared with the
 * start.
 */
#include "school/calendar_checks.h"

#include <optional>
#include <string>

#include "base/text_helpers.h"
#include "school/check_queries.h"

namespace orvanta {

namespace {

struct TClockTime {
    int Hour = 0;
    int SecondOfDay = 0;
};

// One or two decimal digits at pos; -1 when there are none.
int ReadTwoDigits(std::string_view text, std::size_t& pos) {
    int value = 0, digits = 0;
    while (pos < text.size() && digits < 2 && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos++] - '0');
        ++digits;
    }
    return digits ? value : -1;
}

// h:mm or h:mm:ss of the program's time format, hours 0-23.
std::optional<TClockTime> ParseClockTime(std::string_view text) {
    std::size_t pos = 0;
    const int hour = ReadTwoDigits(text, pos);
    if (hour < 0 || hour > 23 || pos >= text.size() || text[pos++] != ':') return std::nullopt;
    const int minute = ReadTwoDigits(text, pos);
    if (minute < 0 || minute > 59) return std::nullopt;
    int second = 0;
    if (pos < text.size()) {
        if (text[pos++] != ':') return std::nullopt;
        second = ReadTwoDigits(text, pos);
        if (second < 0 || second > 59) return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;
    return TClockTime{hour, (hour * 60 + minute) * 60 + second};
}

// Splits at the first dash, so a second dash lands in the end time and fails there; "8:00-8:45"
// passes, "8:45-8:45" fails.
bool IsValidPeriod(std::string_view period, bool morning) {
    const std::size_t dash = period.find('-');
    if (dash == std::string_view::npos) return false;
    const auto start = ParseClockTime(period.substr(0, dash));
    const auto end = ParseClockTime(period.substr(dash + 1));
    if (!start || !end || end->SecondOfDay <= start->SecondOfDay) return false;
    // Hour 12 still counts as morning, so "11:30-12:10" passes a morning list while "12:30-13:00"
    // does not.
    return !morning || (start->Hour <= 12 && end->Hour <= 12);
}

struct TPeriodListField {
    const char* Field;
    bool Morning;
    const char* Message;
};

constexpr TPeriodListField kPeriodLists[] = {
    {"Term1AM", true, "第1学期上午课时有误。"},
    {"Term1PM", false, "第1学期下午课时有误。"},
    {"Term2AM", true, "第2学期上午课时有误。"},
    {"Term2PM", false, "第2学期下午课时有误。"},
};

}  // namespace

bool IsValidPeriodList(std::string_view list, bool morning) {
    const std::string trimmed = Trim(list);
    std::string_view rest = trimmed;
    // Splitting at every single blank means two blanks in a row leave an empty item, which
    // IsValidPeriod rejects for having no dash.
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        if (!IsValidPeriod(rest.substr(0, blank), morning)) return false;
        if (blank == std::string_view::npos) break;
        rest.remove_prefix(blank + 1);
        if (rest.empty()) return false;  // cannot happen after trimming; an empty item all the same
    }
    return true;
}

TRowVerdict CheckCalendarPost(TDBOrvanta& db, const TEditedRow& row) {
    if (row.IsEmpty("Name")) return "名称不能为空。";
    if (NameTakenByOther(db, "Annual", "AnnualID", "Name", row.Text("Name"), row.Integer("AnnualID")))
        return "名称已经存在。";

    const std::optional<TDate> term1Start = row.Day("Term1StartDate");
    const std::optional<TDate> term1End = row.Day("Term1EndDate");
    if (!term1Start) return "第1学期起始日期不能为空。";
    if (!term1End) return "第1学期终止日期不能为空。";
    if (*term1End < *term1Start) return "第1学期日期范围有误。";

    const std::optional<TDate> term2Start = row.Day("Term2StartDate");
    const std::optional<TDate> term2End = row.Day("Term2EndDate");
    if (term2Start || term2End) {
        if (!term2Start) return "第2学期起始日期不能为空。";
        if (!term2End) return "第2学期终止日期不能为空。";
        if (*term2End < *term2Start) return "第2学期日期范围有误。";
        // A second term may start on the very day the first one ends; only an earlier start is
        // rejected.
        if (*term2Start < *term1End) return "第1、2学期间日期范围有误。";
    }

    for (const TPeriodListField& list : kPeriodLists)
        if (!IsValidPeriodList(row.Text(list.Field), list.Morning)) return list.Message;
    return std::nullopt;
}

}  // namespace orvanta
