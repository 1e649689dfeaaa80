/*
 * PostedDate finds the named parameter, trims it and parses it as a TDate; PostedDateOrToday uses
 * today's date when that gives nothing.
 */
#include "web/week_view_helpers.h"

#include "base/text_helpers.h"

namespace orvanta {

std::optional<TDate> PostedDate(const TRequestParams& params, std::string_view name) {
    const std::string* value = params.Find(name);
    if (!value) return std::nullopt;
    return TDate::Parse(Trim(*value));
}

TDate PostedDateOrToday(const TRequestParams& params, std::string_view name) {
    return PostedDate(params, name).value_or(TDate::Today());
}

}  // namespace orvanta
