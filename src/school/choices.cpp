#include "school/choices.h"

namespace orvanta {

// Scans each list in order for the default choice; ids of 0 or below are skipped, and 0 means
// nothing qualified.
int FirstAppCategoryID(const TCategoryList& categories) {
    for (const TCategory& category : categories)
        if (category.CategoryID > 0) return category.CategoryID;
    return 0;
}

int FirstVisibleGradeID(const TGradeList& grades) {
    for (const TGrade& grade : grades)
        if (grade.Visibled) return grade.GradeID;
    return 0;
}

}  // namespace orvanta
