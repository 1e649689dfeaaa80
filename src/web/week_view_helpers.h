// Pieces shared by the weekly views of the site and the app: the posted date and selector options of
// the fragments.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/dates.h"
#include "web/fragment_markup.h"
#include "web/request_params.h"

namespace orvanta {

// The posted date of that name (yyyy-MM-dd or yyyy-M-d), or today when it is missing or no date.
TDate PostedDateOrToday(const TRequestParams& params, std::string_view name);
// The posted date of that name, or nothing.
std::optional<TDate> PostedDate(const TRequestParams& params, std::string_view name);

}  // namespace orvanta
