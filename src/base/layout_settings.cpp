/*
 * Turns the stored Config.ini values into a TLayoutSettings and back: reading starts from the
 * built-in values and takes each stored number only within its allowed range, while writing stores
 * every field as text.
 */
#include "base/layout_settings.h"

#include "base/settings.h"
#include "base/text_helpers.h"

namespace orvanta {

TLayoutSettings ReadLayoutSettings(const TConfigStore& config) {
    // A default-built value supplies every fallback, so each default is the struct's own
    // initialiser.
    const TLayoutSettings builtIn;
    TLayoutSettings layout;
    // A name of blanks only trims to empty and leaves kProductTitle in place.
    const std::string unitName = Trim(config.Value(TConfigStore::UnitName));
    if (!unitName.empty()) layout.UnitName = unitName;
    auto number = [&](TConfigStore::Key key, TLayoutRange range, int fallback) {
        return config.IntInRange(key, range.Min, range.Max, fallback);
    };
    // With kTableWidthRange 1..65535, a stored 1024 is kept, while 0 or 70000 gives the built-in
    // 800.
    layout.TableWidth = number(TConfigStore::TableWidth, kTableWidthRange, builtIn.TableWidth);
    layout.ScoreDetailWidth = number(TConfigStore::ScoreDetailWidth, kScoreDetailWidthRange, builtIn.ScoreDetailWidth);
    layout.ClassNumPerLine = number(TConfigStore::ClassNumPerLine, kClassNumPerLineRange, builtIn.ClassNumPerLine);
    layout.MaxPeriodPerDay = number(TConfigStore::MaxPeriodPerDay, kMaxPeriodPerDayRange, builtIn.MaxPeriodPerDay);
    layout.MaxDayPerWeek = number(TConfigStore::MaxDayPerWeek, kMaxDayPerWeekRange, builtIn.MaxDayPerWeek);
    // 0 is what a file written without the dialog holds: the built-in style.
    layout.ClassNameStyle = config.IntInRange(TConfigStore::ClassNameStyle, 1, 9, builtIn.ClassNameStyle);
    return layout;
}

void WriteLayoutSettings(TConfigStore& config, const TLayoutSettings& layout) {
    // Nothing is checked here; an out-of-range number written now is replaced by its built-in
    // value when read back.
    config.SetValue(TConfigStore::UnitName, layout.UnitName);
    config.SetValue(TConfigStore::TableWidth, std::to_string(layout.TableWidth));
    config.SetValue(TConfigStore::ScoreDetailWidth, std::to_string(layout.ScoreDetailWidth));
    config.SetValue(TConfigStore::ClassNumPerLine, std::to_string(layout.ClassNumPerLine));
    config.SetValue(TConfigStore::ClassNameStyle, std::to_string(layout.ClassNameStyle));
    config.SetValue(TConfigStore::MaxPeriodPerDay, std::to_string(layout.MaxPeriodPerDay));
    config.SetValue(TConfigStore::MaxDayPerWeek, std::to_string(layout.MaxDayPerWeek));
}

}  // namespace orvanta
