// What the selectors of the weekly views and the app offer: categories and grades by id and name,
// and the ones chosen when none was asked for.
#pragma once

#include <string>

#include "storage/domain.h"

namespace orvanta {

struct TCategoryChoice {
    int CategoryID = 0;
    std::string Name;
    bool Visibled = false;  // shown to everyone; hidden ones are offered with "*" after the name
};

struct TGradeChoice {
    int GradeID = 0;
    std::string Name;
};

// What the app is shown when it asks for no category or grade (id 0): the first category of the list
// with a real id, the first visible grade; 0 when there is none.
int FirstAppCategoryID(const TCategoryList& categories);
int FirstVisibleGradeID(const TGradeList& grades);

}  // namespace orvanta
