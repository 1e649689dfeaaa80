// orvanta-bench-user-rights: what the user editor's rights columns and 设置密码 cost.
//
//   orvanta-bench-user-rights [--classes N] [--users U] [--runs R]
//
// Builds the domain lists of a school with N active classes (default 120) over six grades and 20
// categories in memory, and prints the median of R runs (default 5) of:
//   - the check lists' choices, read again whenever the editor opens or another editor applied;
//   - the names of one grid cell holding every class (the widest cell), and of a whole grid of U users
//     (default 300) each holding every category and a sixth of the classes: what one full repaint asks;
//   - one HashPassword, the time the operator waits under the busy cursor (the window stays drawn).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "base/password_hash.h"
#include "school/rights_choices.h"

#include "bench_support.h"

namespace {

using namespace orvanta;
using bench::MedianMs;
using bench::TClock;

}  // namespace

int main(int argc, char** argv) {
    int classes = 120, users = 300, runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--classes" && i + 1 < argc) {
            classes = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--users" && i + 1 < argc) {
            users = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::cerr << "usage: orvanta-bench-user-rights [--classes N] [--users U] [--runs R]\n";
            return 64;
        }
    }

    TGradeList grades;
    for (int grade = 0; grade < 6; ++grade)
        grades.Add({10 + grade, "年级" + std::to_string(grade + 1), 3 + grade / 3, grade % 3 + 1, true});
    TClassList classList;
    for (int id = 1; id <= classes; ++id)
        classList.Add(
            {id, "班级" + std::to_string(id), 10 + (id - 1) % 6, (id - 1) / 6 + 1, 45, 0, 0, "班主任", {}});
    TCategoryList categories;
    for (int id = 1; id <= 20; ++id)
        categories.Add({id, 0, "评分项目" + std::to_string(id), 1, id, false, false, id % 5 != 0});

    TRightsChoices categoryChoices, classChoices;
    const double choicesMs = MedianMs(runs, [&] {
        categoryChoices = CategoryChoices(categories);
        classChoices = ClassChoices(grades, classList);
    });

    std::vector<int> allClasses, allCategories;
    for (int id = 1; id <= classes; ++id) allClasses.push_back(id);
    for (int id = 1; id <= 20; ++id) allCategories.push_back(id);
    const std::string everyClass = RightsListText(allClasses);
    const std::string everyCategory = RightsListText(allCategories);
    std::vector<std::string> someClasses;
    for (int user = 0; user < users; ++user) {
        std::vector<int> ids;
        for (int id = 1 + user % 6; id <= classes; id += 6) ids.push_back(id);
        someClasses.push_back(RightsListText(ids));
    }
    std::size_t shown = 0;
    const double widestMs =
        MedianMs(runs, [&] { shown += RightsListNames(everyClass, classChoices).size(); });
    const double gridMs = MedianMs(runs, [&] {
        for (int user = 0; user < users; ++user) {
            shown += RightsListNames(everyCategory, categoryChoices).size();
            shown += RightsListNames(someClasses[user], classChoices).size();
        }
    });
    const double hashMs = MedianMs(std::min(runs, 3), [] { (void)HashPassword("bench-password-1"); });

    std::printf("classes: %d, categories: 20, users: %d; median of %d runs (hash: %d)\n\n", classes, users,
                runs, std::min(runs, 3));
    std::printf("%-52s %9.3f ms\n", "choices of both check lists", choicesMs);
    std::printf("%-52s %9.3f ms\n", "names of the widest cell (every class)", widestMs);
    std::printf("%-52s %9.3f ms\n", "names of a whole grid (both columns of every user)", gridMs);
    std::printf("%-52s %9.1f ms\n", "one HashPassword (argon2id)", hashMs);
    return shown > 0 ? 0 : 1;
}
