// What every reader of the school's data works on: the main database, the master data held in
// memory and the layout settings.
#pragma once

#include <algorithm>

#include "base/layout_settings.h"
#include "storage/domain.h"
#include "storage/orvanta_db.h"

namespace orvanta {

// Thread-safety: a plain bundle of references; the referenced objects are safe to share (the
// database through its connection lock, the lists through their snapshots, the settings are fixed
// while the service runs). Each request builds its own.
struct TSchoolContext {
    TDBOrvanta& Db;
    const TDomainLists& Lists;
    const TLayoutSettings& Layout;

    // School days shown per week (Monday first), between 1 and 7.
    int DaysPerWeek() const { return std::clamp(Layout.MaxDayPerWeek, 1, 7); }
};

}  // namespace orvanta
