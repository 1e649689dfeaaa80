// The marks one category received on one day: what the scoring form, the app's scoring screen and a
// mark submission start from.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/dates.h"
#include "storage/sqlite_db.h"

namespace orvanta {

struct TDayMark {
    long long MarkID = 0;
    long long ClassID = 0;
    std::string Score;   // as the pages show it ("8", "8.5")
    std::string Detail;  // the detail text, empty when none
};

// The marks of the category on the day, of one period or of every period, lowest MarkID first: when
// a class holds several, the first is the one every reader shows and a submission changes. Errors of
// the query propagate.
std::vector<TDayMark> ReadCategoryDayMarks(TSQLite3DB& connection, long long categoryId,
                                           std::optional<long long> period, const TDate& day);

// The first mark of every class among those read (pointers into marks).
std::unordered_map<long long, const TDayMark*> FirstMarkPerClass(const std::vector<TDayMark>& marks);

}  // namespace orvanta
