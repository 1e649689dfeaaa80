#include "web/week_view_helpers.h"

#include "app/text_helpers.h"

namespace orvanta {

std::optional<TDate> PostedDate(const TRequestParams& params, std::string_view name) {
    const std::string* value = params.Find(name);
    if (!value) return std::nullopt;
    return TDate::Parse(Trim(*value));
}

TDate PostedDateOrToday(const TRequestParams& params, std::string_view name) {
    return PostedDate(params, name).value_or(TDate::Today());
}

std::string DayMarksSql(int categoryId, int gradeId, const TDate& day) {
    return "select ClassID,Period,Score,CreateDate from Mark where CategoryID=" + std::to_string(categoryId) +
           " and GradeID=" + std::to_string(gradeId) + " and date(CreateDate)=" + SqlDay(day) +
           " order by ClassID,Period,CreateDate;";
}

void AppendOption(std::string& out, bool selected, std::string_view value, std::string_view text) {
    out += selected ? "<option selected=true value=\"" : "<option value=\"";
    out += value;
    out += "\">";
    out += text;
    out += "</option>";
}


}  // namespace orvanta
