// Pieces shared by the weekly views of the site and the app: the posted date, the day-mark query,
// and selector options of the fragments.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/dates.h"
#include "storage/sqlite_db.h"
#include "web/fragment_markup.h"
#include "web/request_params.h"

namespace orvanta {

// The posted date of that name (yyyy-MM-dd or yyyy-M-d), or today when it is missing or no date.
TDate PostedDateOrToday(const TRequestParams& params, std::string_view name);
// The posted date of that name, or nothing.
std::optional<TDate> PostedDate(const TRequestParams& params, std::string_view name);

// Calls mark(ClassID, Period, score text) for every mark of one category and grade on one day, in the
// order class, period, entry time. Errors of the query propagate.
void ForEachDayMark(TSQLite3DB& db, int categoryId, int gradeId, const TDate& day,
                    const std::function<void(int classId, long long period, const std::string& score)>& mark);


}  // namespace orvanta
