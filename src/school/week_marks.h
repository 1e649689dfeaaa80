// The marks of one category and grade over the school days of one week, per class and day: what the
// weekly table of the site, the console and the app all show.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/dates.h"
#include "storage/sqlite_db.h"

namespace orvanta {

struct TMarkEntry {
    long long Period = 0;
    std::string Score;  // the stored score as its shortest decimal text
};

// The average of the marks' scores (a score that is no number counts as 0); 0 for none. The weekly
// views show it for a class and day of a per-period category.
double AverageScore(const std::vector<TMarkEntry>& marks);

// Per class: one list of marks per day (Monday first), each in the order period, entry time.
struct TWeekMarks {
    std::map<int, std::vector<std::vector<TMarkEntry>>> ByClass;
    // The marks of a class on day index `day`; empty when there are none.
    const std::vector<TMarkEntry>& Day(int classId, int day) const;
};

// Reads the marks of the category and grade on the `days` days from monday, in one query through the
// CreateDate index. Errors propagate.
TWeekMarks ReadWeekMarks(TSQLite3DB& connection, int categoryId, int gradeId, const TDate& monday, int days);

}  // namespace orvanta
