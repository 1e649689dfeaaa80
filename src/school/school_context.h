// What every reader of the school's data works on: the main database, the master data held in
// memory and the layout settings.
#pragma once

#include <algorithm>
#include <memory>

#include "base/layout_settings.h"
#include "storage/domain.h"
#include "storage/orvanta_db.h"

namespace orvanta {

// Thread-safety: built by each request for itself. The database is safe to share through its
// connection lock; the master lists are the snapshots taken when the context was made, so every reader
// of one request sees the same lists even when a reload publishes new ones meanwhile; the settings are
// fixed while the service runs.
struct TSchoolContext {
    TSchoolContext(TDBOrvanta& db, const TDomainLists& lists, const TLayoutSettings& layout)
        : Db(db),
          Layout(layout),
          ScoreSchemes(lists.ScoreSchemes.Get()),
          Grades(lists.Grades.Get()),
          Classes(lists.Classes.Get()),
          Categories(lists.Categories.Get()),
          ScoreStandards(lists.ScoreStandards.Get()) {}

    TDBOrvanta& Db;
    const TLayoutSettings& Layout;
    std::shared_ptr<const TScoreSchemeList> ScoreSchemes;
    std::shared_ptr<const TGradeList> Grades;
    std::shared_ptr<const TClassList> Classes;  // active classes
    std::shared_ptr<const TCategoryList> Categories;
    std::shared_ptr<const TScoreStandardList> ScoreStandards;

    // School days shown per week (Monday first), between 1 and 7.
    int DaysPerWeek() const { return std::clamp(Layout.MaxDayPerWeek, 1, 7); }
};

}  // namespace orvanta
