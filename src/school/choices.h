// What the selectors of the weekly views offer: categories and grades by id and name.
#pragma once

#include <string>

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

}  // namespace orvanta
