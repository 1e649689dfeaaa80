// Config.ini: section [Global] with twelve keys in a fixed order. All twelve are loaded at start-up
// and written back at a normal close, so keys this build does not interpret survive unchanged.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvanta {

// Thread-safety: none of its own: used by the host's thread only (start-up and shutdown).
class TConfigStore {
public:
    static constexpr std::size_t kKeyCount = 12;
    enum Key : std::size_t {
        Port, SessionTimeout, Template, AllowRegister, ActiveServer, UnitName, TableWidth,
        ScoreDetailWidth, ClassNumPerLine, ClassNameStyle, MaxPeriodPerDay, MaxDayPerWeek
    };
    static const std::array<const char*, kKeyCount>& KeyNames();
    static const std::array<const char*, kKeyCount>& Defaults();  // written for absent keys

    explicit TConfigStore(std::filesystem::path file);

    // Reads the file; a missing file or key leaves the default. Unknown keys and sections are kept.
    void Load();
    // Writes every key of [Global] in order, keeping other sections and unknown keys. The file is
    // replaced whole through a synced temporary file and a synced rename; it keeps its mode, a new one
    // is 0600. False when any step failed (the old file then stands unless the final folder sync failed).
    [[nodiscard]] bool Save() const;

    const std::string& Value(Key key) const { return Values_[key]; }
    void SetValue(Key key, std::string value) { Values_[key] = std::move(value); }
    // The value as an integer; a non-number or one outside [min, max] gives fallback.
    int IntInRange(Key key, int min, int max, int fallback) const;

    const std::filesystem::path& File() const { return File_; }

private:
    std::filesystem::path File_;
    std::array<std::string, kKeyCount> Values_;
    std::string OtherContent_;  // lines of other sections, written back after [Global]
    std::string ExtraGlobal_;   // unknown keys of [Global]
    std::string Leading_;       // comments before the first section, written back first
};

}  // namespace orvanta
