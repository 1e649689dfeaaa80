/*
 * Answers questions asked of the in-memory domain lists: which grade holds a school-system slot,
 * how a class is captioned, and whether a score fits its category's scheme. It also parses
 * separated integer text and empties the published snapshots. Every lookup scans a list in its
 * stored order, and the first match decides. The functions only read const lists, so they can work
 * on snapshots taken from TDomainLists.
 */
#include "storage/domain.h"

#include <algorithm>

#include "base/text_helpers.h"

namespace orvanta {

// A linear scan; when two grades share the slot, the one earlier in the list wins.
int TGradeList::GradeAt(int schoolSystemId, int viewIndex) const {
    for (const TGrade& grade : *this)
        if (grade.SchoolSystemID == schoolSystemId && grade.ViewIndex == viewIndex) return grade.GradeID;
    return 0;
}

// Only the first grade found in the slot is checked. If grade 5 holds it, gradeId 5 gives false
// and gradeId 7 gives true; an empty slot gives false.
bool TGradeList::SlotTakenByOther(int schoolSystemId, int viewIndex, int gradeId) const {
    for (const TGrade& grade : *this)
        if (grade.SchoolSystemID == schoolSystemId && grade.ViewIndex == viewIndex) return grade.GradeID != gradeId;
    return false;
}

// Empty text yields an empty list, since the loop never runs; each token cut from the head becomes
// one item, so the order of the text is kept unless sort is set.
TIntList::TIntList(std::string_view text, bool sort, char separator) {
    std::string rest(text);
    const std::string delimiter(1, separator);
    while (!rest.empty()) {
        std::string head;
        CutHead(rest, delimiter, true, head, true);
        // A token that is not an integer becomes -1, which cannot be told apart from a literal -1
        // in the text.
        Items_.push_back(IsInteger(head) ? static_cast<int>(ToInt64(head)) : -1);
    }
    if (sort) Sort();
}

// Gives the position of the first occurrence, or -1 when the value is absent.
int TIntList::IndexOf(int value) const {
    auto found = std::find(Items_.begin(), Items_.end(), value);
    return found == Items_.end() ? -1 : static_cast<int>(found - Items_.begin());
}

void TIntList::Sort() { std::sort(Items_.begin(), Items_.end()); }

// Set(nullptr) publishes a fresh empty list in each snapshot; readers that already hold an old
// list keep it until they let go.
void TDomainLists::Clear() {
    ScoreSchemes.Set(nullptr);
    Grades.Set(nullptr);
    Classes.Set(nullptr);
    SchoolSystems.Set(nullptr);
    Categories.Set(nullptr);
    ScoreStandards.Set(nullptr);
}

// A nonzero gradeId replaces gradeName with the looked-up name, or with "" if the id is unknown.
// For example, grade 初一 with number "3" gives 初一(3)班 in style 1, and 初一(3)班<br> followed by
// className in style 0 with html.
std::string ClassDisplayName(const TGradeList& grades, int classNameStyle, int gradeId, const std::string& gradeName,
                             const std::string& number, bool html, const std::string& className) {
    std::string gradeText = gradeName;
    if (gradeId != 0) {
        const TGrade* grade = grades.FindByID(gradeId);
        gradeText = grade ? grade->Name : std::string();
    }
    if (classNameStyle == 2) return className;
    std::string shortName = gradeText + "(" + number + ")班";
    if (classNameStyle == 1) return shortName;
    return shortName + (html ? "<br>" : "\r\n") + className;
}

// An unknown category or scheme rejects the score. With Min 0, Max 10 and Step 2, a score of 4
// passes, while 5 (not a multiple) and 12 (out of range) fail.
bool IsScoreAllowed(const TCategoryList& categories, const TScoreSchemeList& schemes, int categoryId,
                    long long score) {
    const TCategory* category = categories.FindByID(categoryId);
    if (!category) return false;
    const TScoreScheme* scheme = schemes.FindByID(category->ScoreSchemeID);
    if (!scheme) return false;
    if (score < scheme->Min || score > scheme->Max) return false;
    return scheme->Step == 0 || score % scheme->Step == 0;
}

// Both conditions must hold: the Detailed flag is set and at least one rule names this category.
bool HasScoreStandards(const TCategoryList& categories, const TScoreStandardList& standards, int categoryId) {
    const TCategory* category = categories.FindByID(categoryId);
    if (!category || !category->Detailed) return false;
    return std::any_of(standards.begin(), standards.end(),
                       [&](const TScoreStandard& rule) { return rule.CategoryID == categoryId; });
}

}  // namespace orvanta
