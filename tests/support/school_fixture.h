// A complete school in a temporary program folder: both databases created with their schema and
// seed rows, the default site copied into Web/, the program log, and the domain lists loaded.
// Tests add classes, calendar rows, marks, rules and users through the real database.
#pragma once

#include <optional>
#include <string>

#include "web/service_state.h"
#include "test_support.h"

namespace orvanta::test {

class TSchoolFixture {
public:
    // key: the database key (empty = unencrypted files).
    explicit TSchoolFixture(const std::string& key = {});
    ~TSchoolFixture();

    TServiceState& State() { return State_; }
    TDBOrvanta& Main() { return *State_.MainDb; }
    const std::filesystem::path& Folder() const { return Dir_.Path(); }

    int AddClass(int gradeId, int no, const std::string& name, bool active = true, int masterId = 0,
                 int monitorId = 0, int studentNumber = 0);
    // Dates as "yyyy-MM-dd"; empty term-2 dates leave the columns NULL.
    int AddAnnual(const std::string& name, const std::string& term1Start, const std::string& term1End,
                  const std::string& term2Start = {}, const std::string& term2End = {});
    int AddMark(int categoryId, int gradeId, int classId, int period, double score, const std::string& day,
                std::optional<std::string> detail = std::nullopt, int markerId = 0);
    int AddStandard(int categoryId, int schemeId, const std::string& note, int viewIndex);
    int AddCategory(const std::string& name, int schemeId, int viewIndex, bool detailed, bool optional,
                    bool visible);
    int AddScheme(const std::string& name, int controlType, int min, int max, int step,
                  const std::string& tag = {});
    int AddUser(const std::string& username, const std::string& name, int userType,
                const std::string& password = "secret", const std::string& classList = {});
    void Execute(const std::string& sql);
    long long QueryInt(const std::string& sql);
    std::string QueryText(const std::string& sql);
    // Reloads the six domain lists after rows were added.
    void ReloadLists();

private:
    TTempDir Dir_;
    TServiceState State_;
};

}  // namespace orvanta::test
