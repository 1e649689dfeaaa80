#include "school/mark_checks.h"

#include <climits>
#include <cmath>

#include "school/check_queries.h"
#include "school/mark_days.h"

namespace orvanta {

namespace {

// Empty, or no key at all: the drop-down was never set.
bool NotChosen(const TEditedRow& row, std::string_view field) {
    return row.IsEmpty(field) || row.Integer(field) < 1;
}

// The day's index range goes a quarter of a day beyond the day each side (the engine's date() rounds
// to the millisecond); the date() test keeps exactly the marks of the day.
constexpr double kRangeSlack = 0.25;

bool HasOtherMarkThatDay(TDBOrvanta& db, const TEditedRow& row) {
    const TQueryValue& date = row.Value("CreateDate");
    long long dayNumber = 0;
    TSqlParam day;
    if (date.Kind() == TValueKind::Text) {
        const TDate parsed = *row.Day("CreateDate");
        dayNumber = DayNumber(parsed);
        day = parsed.Iso();
    } else {
        const double julian = date.AsJulian();
        dayNumber = MarkDayNumber(julian);
        day = julian;
    }
    const double midnight = static_cast<double>(dayNumber) - 0.5;
    return CountOrZero(
               db,
               "select count(*) from Mark where MarkID<>?1 and CategoryID=?2 and ClassID=?3 and Period=?4 "
               "and CreateDate>=?5 and CreateDate<?6 and date(CreateDate)=date(?7)",
               {SqlInt(row.Integer("MarkID")), SqlInt(row.Integer("CategoryID")),
                SqlInt(row.Integer("ClassID")), SqlInt(row.Integer("Period")),
                TSqlParam(midnight - kRangeSlack), TSqlParam(midnight + 1 + kRangeSlack), day}) > 0;
}

bool ScoreAllowed(const TDomainLists& lists, const TEditedRow& row) {
    const std::optional<long long> score = MarkScoreForCheck(row.Value("Score").AsDouble());
    const long long categoryId = row.Integer("CategoryID");
    if (!score || categoryId > INT_MAX) return false;
    return IsScoreAllowed(*lists.Categories.Get(), *lists.ScoreSchemes.Get(), static_cast<int>(categoryId),
                          *score);
}

}  // namespace

std::optional<long long> MarkScoreForCheck(double score) {
    // 2^63 is the first double beyond long long; every double below it in size converts exactly.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(score)) return std::nullopt;
    const double floor = std::floor(score);
    const double fraction = score - floor;  // exact: no double has more fraction digits than it can hold
    double nearest = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2) != 0)) nearest = floor + 1;
    if (nearest >= kLimit || nearest < -kLimit) return std::nullopt;
    return static_cast<long long>(nearest);
}

TRowVerdict CheckMarkPost(TDBOrvanta& db, const TDomainLists& lists, TEditedRow& row,
                          const TQueryValue& now) {
    if (row.IsEmpty("CreateDate")) row.Set("CreateDate", now);

    if (NotChosen(row, "CategoryID")) return "请选择评分项目。";
    if (NotChosen(row, "GradeID")) return "请选择年级。";
    if (NotChosen(row, "ClassID")) return "请选择班级。";
    if (CountOrZero(db, "select count(*) from Class where ClassID=?1 and GradeID=?2",
                    {SqlInt(row.Integer("ClassID")), SqlInt(row.Integer("GradeID"))}) == 0)
        return "该年级不包含所选班级。";
    if (!row.Day("CreateDate")) return "评分日期有误。";
    if (HasOtherMarkThatDay(db, row)) return "评分数据已经存在。";
    if (!ScoreAllowed(lists, row)) return "分数不符合评分标准。";
    return std::nullopt;
}

}  // namespace orvanta
