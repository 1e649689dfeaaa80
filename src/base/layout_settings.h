// The product name and the page-layout settings. They are read from Config.ini whenever the service
// starts, so what the console's options dialog stores shows on the site from the next start on.
#pragma once

#include <string>

namespace orvanta {

class TConfigStore;

inline constexpr const char* kProductTitle = "朗木班级评分在线";

// Thread-safety: a plain value, set while the service is stopped and read-only while it runs.
struct TLayoutSettings {
    std::string UnitName = kProductTitle;
    int TableWidth = 800;
    int ScoreDetailWidth = 380;
    int ClassNumPerLine = 8;
    int ClassNameStyle = 1;
    int MaxPeriodPerDay = 12;
    int MaxDayPerWeek = 5;

    bool operator==(const TLayoutSettings&) const = default;
};

// What the options dialog allows for each number; a stored value outside it (or 0, which a file
// written without the dialog holds) gives the built-in value above.
struct TLayoutRange {
    int Min, Max;
};
inline constexpr TLayoutRange kTableWidthRange{1, 65535}, kScoreDetailWidthRange{1, 65535},
    kClassNumPerLineRange{1, 65535}, kMaxPeriodPerDayRange{1, 12}, kMaxDayPerWeekRange{1, 7};

// ClassNameStyle as the dialog's two entries store it: 简称 "grade(n)班" and 全称 "grade(n)班 + class name".
// (2, the class name alone, is kept when an operator writes it by hand.)
inline constexpr int kClassNameShort = 1, kClassNameFull = 3;

// The settings the stored values give: empty or out-of-range values fall back to the built-in ones.
TLayoutSettings ReadLayoutSettings(const TConfigStore& config);
// Puts the settings into the store's values (the caller saves the file).
void WriteLayoutSettings(TConfigStore& config, const TLayoutSettings& layout);

}  // namespace orvanta
