// What an administrator picks a limited user's rights from (the categories and the active classes, as
// the scoring form offers them), the stored form of the two lists the rights are read from, and the
// names a stored list reads as.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "storage/domain.h"

namespace orvanta {

// Thread-safety of this header: plain values and functions on the lists they are given.

struct TRightsChoice {
    int ID = 0;
    std::string Name;                  // how the grid and the check list name it
    std::vector<std::string> Details;  // one text per further title of TRightsChoices
};

struct TRightsGroup {
    std::string Name;  // a grade; empty for a list without groups
    std::vector<TRightsChoice> Choices;
};

struct TRightsChoices {
    std::vector<std::string> Titles;  // the name's title first, then one per detail
    std::vector<TRightsGroup> Groups;

    // The choice with that id, or nullptr.
    const TRightsChoice* Find(int id) const;
};

// The categories that group no other (only those are ever scored), in the scoring form's order:
// public ones first, then by view index and id; a hidden one says so in its detail.
TRightsChoices CategoryChoices(const TCategoryList& categories);
// The active classes grouped by grade in the grades' order, within a grade by number and id, named
// "grade(n)班" with the class's own name and head teacher as details; grades without an active class
// are left out, classes of an unknown grade come last in a group of their own.
TRightsChoices ClassChoices(const TGradeList& grades, const TClassList& classes);

// The stored form of a list as the rights read it (TIntList with kListSeparator): the ids in the given
// order joined by "`", ids below 1 and repeats left out; empty for none.
std::string RightsListText(const std::vector<int>& ids);
// The names of a stored list's ids in stored order, joined by "、"; ids the choices lack (no number, a
// deleted category, a class no longer active) are left out.
std::string RightsListNames(std::string_view stored, const TRightsChoices& choices);

}  // namespace orvanta
