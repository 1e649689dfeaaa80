// Pieces shared by the weekly views of the site and the app: the posted date, the day-mark query,
// and selector options of the fragments.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/dates.h"
#include "web/image_button.h"
#include "web/request_params.h"

namespace orvanta {

// The posted date of that name (yyyy-MM-dd or yyyy-M-d), or today when it is missing or no date.
TDate PostedDateOrToday(const TRequestParams& params, std::string_view name);
// The posted date of that name, or nothing.
std::optional<TDate> PostedDate(const TRequestParams& params, std::string_view name);

// The marks of one category and grade on one day, ordered by class, period and entry time.
std::string DayMarksSql(int categoryId, int gradeId, const TDate& day);

// <option value="..">text</option>, marked "selected=true" when chosen. value and text are written
// as given: callers escape what came from the database.
void AppendOption(std::string& out, bool selected, std::string_view value, std::string_view text);

}  // namespace orvanta
