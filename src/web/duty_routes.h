// The duty office's page of the site, Duty.htm, for signed-in users: for a day, the classes not yet
// scored per category (and lesson period), grouped by grade, and the marks entered so far with who
// entered them and when.
//
// It reads, by GET or POST, the same values as the app's App_GetUnscored: CreateDate (yyyy-MM-dd;
// missing: today; not a date: today, with a note), CategoryID, Period and GradeID (0 or missing:
// every). A guest is sent to the sign-in page, which brings them back to Duty.htm. The page is a plain
// GET form; the previous and next day are links that keep the other choices.
#pragma once

#include "school/unscored_classes.h"
#include "web/request_params.h"

namespace orvanta {

class THttpSeverBase;
struct TRequestContext;

// Thread-safety: runs on the request's thread; what it shares (the database, the lists, the log)
// locks for itself.
void ServeDutyPage(THttpSeverBase& host, TRequestContext& context);

// The filter the values ask for (the page's and the app's): a date that is missing or no date is
// today, a number too large for an id names nothing (-1).
TUnscoredFilter UnscoredFilterOf(const TRequestParams& params);

}  // namespace orvanta
