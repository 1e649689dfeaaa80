// The product name and the page-layout settings, read once at start-up.
#pragma once

#include <string>

namespace orvanta {

inline constexpr const char* kProductTitle = "朗木班级评分在线";

// Page-layout settings, fixed at start-up.
// Thread-safety: a plain value, set at start-up and read-only while the service runs.
struct TLayoutSettings {
    std::string UnitName = kProductTitle;
    int TableWidth = 800;
    int ScoreDetailWidth = 380;
    int ClassNumPerLine = 8;
    int ClassNameStyle = 1;
    int MaxPeriodPerDay = 12;
    int MaxDayPerWeek = 5;
};

}  // namespace orvanta
