// The day tests of marks. A mark belongs to day D when date(CreateDate)=date(D,"localtime"): the
// engine's own rounding of Julian days decides, near midnight too. The conditions written here keep
// exactly that test and put an index range on CreateDate around it (a little wider than the days), so
// a read touches only the marks of its days however many years the file holds.
#pragma once

#include <string>

#include "base/dates.h"

namespace orvanta {

// Marks of the days first ... last, both included.
std::string MarkDaysCondition(const TDate& first, const TDate& last);

// The index range alone, without the date() test: a superset of the marks of first ... last that the
// reader narrows with MarkDayNumber. Cheaper than the date() test when many rows are read.
std::string MarkDaysRange(const TDate& first, const TDate& last);

// The Julian day number of the date the engine's date() gives a stored CreateDate: the engine rounds
// the Julian day to whole milliseconds, then takes the day that holds that moment.
long long MarkDayNumber(double julian);
// The local moment a stored time (MarkDateTime, a Julian day of local time) names, as "yyyy-MM-dd
// HH:mm:ss": the text the engine's datetime() gives for it.
std::string MarkMomentText(double julian);

// The Julian day number of a calendar date (the number MarkDayNumber gives the marks of that day).
inline long long DayNumber(const TDate& day) { return day.Serial() + 2415019; }

// The day a mark's date(CreateDate) text ("yyyy-MM-dd") names belongs to the posted day D when it
// equals date(D,"localtime"); this is that local day of D, as the engine computes it.
TDate LocalDayOf(const TDate& day);

}  // namespace orvanta
