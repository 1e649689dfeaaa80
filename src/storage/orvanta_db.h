// The main database Orvanta.db: its schema and seed rows, and the loaders of the domain lists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "storage/database_base.h"
#include "storage/domain.h"

namespace orvanta {

// The school term that contains a date, read from the calendar (Annual).
// Thread-safety: a plain value.
struct TSchoolTerm {
    int TermNumber = 0;  // 0 when the date lies in no term
    std::string Name;    // school-year name
    TDate Start, End;
    // The Mondays of the term's weeks: week 1 is the week of Start, the last the week of End.
    std::vector<TDate> WeekMondays() const;
    // 1-based week number whose window [Monday, Monday + 7 days] contains the date (the later week
    // wins on a Monday), 0 when none.
    int WeekOf(const TDate& date) const;
};

// The term that contains the date: term 1 of the newest school year whose term-1 dates hold it, else
// term 2 likewise, else none (TermNumber 0). Errors propagate.
TSchoolTerm FindSchoolTerm(TSQLite3DB& connection, const TDate& date);

// The items of a school-week selector as the console and the site list them.
// Thread-safety: a plain value.
struct TWeekCombo {
    std::vector<std::string> Items;
    int SelectedIndex = 0;
};

// Thread-safety: as TSqliteDataBase, with the connection lock named kLockName; loaders and readers may run on
// any thread, CreateSchema and PromoteClasses are the console's and the host's.
class TDBOrvanta : public TSqliteDataBase {
public:
    static constexpr const char* kLockName = "MutexOrvanta";
    // Opens the file (see TSqliteDataBase) in WAL mode.
    TDBOrvanta(const std::string& fileName, const std::string& key, TLogFile* log);

    // Drops and recreates every table with its seed rows; each failed batch is logged, the later one
    // still runs, and then ESQLite3 is raised.
    void CreateSchema();
    static const std::vector<std::string>& SchemaStatements();
    static const std::vector<std::string>& SeedStatements();
    // The indexes of Mark that keep day and range reads flat; files made before them gain them at
    // the next start. Throws ESQLite3 when one cannot be created.
    static const std::vector<std::string>& MarkIndexStatements();
    void EnsureMarkIndexes();

    std::shared_ptr<const TSchoolSystemList> LoadSchoolSystems();
    std::shared_ptr<const TGradeList> LoadGrades();
    std::shared_ptr<const TClassList> LoadClasses();
    std::shared_ptr<const TScoreSchemeList> LoadScoreSchemes();
    std::shared_ptr<const TCategoryList> LoadCategories();
    std::shared_ptr<const TScoreStandardList> LoadScoreStandards();
    // Loads all six in the start-up order and publishes them.
    void LoadDomainLists(TDomainLists& lists);

    // AnnualID 0 when there is no such row; errors propagate.
    void LoadAnnual(int annualId, TAnnualData& record);
    void LoadClassData(int classId, bool safe, TClassData& record);
    static std::vector<std::string> ClassDataLines(const TClassData& record);

    // Visible grades (GradeID, Name) for grade selectors.
    std::vector<std::pair<int, std::string>> GradeComboItems();
    // Leaf categories (CategoryID, caption with "*" when not public) for category tabs.
    std::vector<std::pair<int, std::string>> CategoryTabItems();

    // Term lookup; safe routes errors to the log (no term), otherwise they propagate.
    TSchoolTerm FindSchoolTerm(const TDate& date, bool safe);
    // Errors propagate (an unreadable calendar is not "no term").
    TWeekCombo WeekCombo(const TDate& date);

    // Moves every active class up one grade, retiring it after the last year of its school system.
    // A class that cannot be moved is logged and the others still move; false when any could not.
    [[nodiscard]] bool PromoteClasses(const TGradeList& grades, const TSchoolSystemList& schoolSystems);
};

}  // namespace orvanta
