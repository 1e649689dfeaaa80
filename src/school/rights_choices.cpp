/*
 * Builds the grouped choices that rights can name, one list for categories and one for classes. It
 * also converts between a list of chosen ids and the text stored or shown for it. Each choice
 * carries an id, a name and extra column texts matching Titles. Find searches every group, and
 * RightsListNames uses it to name a stored list's ids.
 */
#include "school/rights_choices.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "base/layout_settings.h"
#include "base/text_helpers.h"

namespace orvanta {

// A linear search over every group; the first choice with the id wins, and nullptr comes back when
// none has it.
const TRightsChoice* TRightsChoices::Find(int id) const {
    for (const TRightsGroup& group : Groups)
        for (const TRightsChoice& choice : group.Choices)
            if (choice.ID == id) return &choice;
    return nullptr;
}

TRightsChoices CategoryChoices(const TCategoryList& categories) {
    std::vector<const TCategory*> scored;
    for (const TCategory& category : categories) {
        // A category that is any other's parent only groups them and is left out. The check is
        // quadratic in the number of categories.
        const bool groupsOthers =
            std::any_of(categories.begin(), categories.end(),
                        [&](const TCategory& other) { return other.ParentID == category.CategoryID; });
        if (!groupsOthers) scored.push_back(&category);
    }
    // Visible categories come first, then lower ViewIndex, then lower CategoryID. For example, a
    // hidden category with ViewIndex 1 sorts after a visible one with ViewIndex 9.
    std::stable_sort(scored.begin(), scored.end(), [](const TCategory* a, const TCategory* b) {
        return std::make_tuple(!a->Visibled, a->ViewIndex, a->CategoryID) <
               std::make_tuple(!b->Visibled, b->ViewIndex, b->CategoryID);
    });
    TRightsChoices choices;
    choices.Titles = {"评分项目", "是否公开"};
    TRightsGroup& all = choices.Groups.emplace_back();
    for (const TCategory* category : scored)
        all.Choices.push_back(
            {category->CategoryID, category->Name, {category->Visibled ? "公开" : "不公开"}});
    return choices;
}

TRightsChoices ClassChoices(const TGradeList& grades, const TClassList& classes) {
    std::vector<const TClass*> ordered;
    for (const TClass& item : classes) ordered.push_back(&item);
    std::stable_sort(ordered.begin(), ordered.end(), [](const TClass* a, const TClass* b) {
        return std::make_tuple(a->NO, a->ClassID) < std::make_tuple(b->NO, b->ClassID);
    });
    const auto choiceOf = [&](const TClass& item) {
        return TRightsChoice{item.ClassID,
                             ClassDisplayName(grades, kClassNameShort, item.GradeID, {},
                                              std::to_string(item.NO), false, item.Name),
                             {item.Name, item.MasterName}};
    };
    TRightsChoices choices;
    choices.Titles = {"班级", "班级名称", "班主任"};
    // Groups follow the grade list's order, and a grade with no class gets no group.
    for (const TGrade& grade : grades) {
        TRightsGroup group{grade.Name, {}};
        for (const TClass* item : ordered)
            if (item->GradeID == grade.GradeID) group.Choices.push_back(choiceOf(*item));
        if (!group.Choices.empty()) choices.Groups.push_back(std::move(group));
    }
    // Classes whose GradeID names no listed grade go into a last group, so they are still offered.
    TRightsGroup orphans{"其他", {}};
    for (const TClass* item : ordered)
        if (!grades.FindByID(item->GradeID)) orphans.Choices.push_back(choiceOf(*item));
    if (!orphans.Choices.empty()) choices.Groups.push_back(std::move(orphans));
    return choices;
}

std::string RightsListText(const std::vector<int>& ids) {
    std::string text;
    std::set<int> seen;
    for (int id : ids) {
        // Ids below 1 and repeats are dropped, keeping first appearances in order: {3,0,3,5} gives
        // 3, the separator, then 5.
        if (id < 1 || !seen.insert(id).second) continue;
        if (!text.empty()) text += kListSeparator;
        text += std::to_string(id);
    }
    return text;
}

std::string RightsListNames(std::string_view stored, const TRightsChoices& choices) {
    std::string names;
    const TIntList ids(stored, false, kListSeparator);
    for (int id : ids.Items()) {
        const TRightsChoice* choice = choices.Find(id);
        // Stored ids no longer among the choices are skipped rather than named.
        if (!choice) continue;
        if (!names.empty()) names += "、";
        names += choice->Name;
    }
    return names;
}

}  // namespace orvanta
