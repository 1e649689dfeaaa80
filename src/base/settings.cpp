/*
 * Loads and saves an INI-style settings file whose [Global] section holds a fixed set of keys,
 * each kept as text in Values_ at the index of its Key. Load splits the file into four parts:
 * non-blank lines before the first section, known key values, other [Global] lines, and the lines
 * of every other section. Save writes those parts back in that order, so Load must run first for
 * the kept parts to survive a Save. Save replaces the file through a synced temporary file and a
 * durable rename.
 */
#include "base/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "base/durable_files.h"
#include "base/private_files.h"
#include "base/text_helpers.h"

namespace orvanta {

namespace fs = std::filesystem;

namespace {

// Matched case-insensitively and after trimming, so a header written [global] or [ GLOBAL ] also
// counts; Save always writes it back as [Global].
constexpr std::string_view kGlobalSection = "Global";

// A value never spans lines in the file.
std::string OneLine(std::string value) {
    // Turning CR and LF into blanks keeps a value set through SetValue from ending its line early
    // and starting a new key or section in the file.
    for (char& c : value)
        if (c == '\r' || c == '\n') c = ' ';
    return value;
}

// Loops because write may store fewer bytes than asked for; any error gives false, and Save then
// discards the partly written temporary file.
bool WriteAll(int fd, const std::string& content) {
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Entry i names the key whose Key value is i, and this order is also the order in which Save
// writes the keys.
const std::array<const char*, TConfigStore::kKeyCount>& TConfigStore::KeyNames() {
    static const std::array<const char*, kKeyCount> names = {
        "Port",         "SessionTimeout",   "Template",        "AllowRegister",
        "ActiveServer", "UnitName",         "TableWidth",      "ScoreDetailWidth",
        "ClassNumPerLine", "ClassNameStyle", "MaxPeriodPerDay", "MaxDayPerWeek"};
    return names;
}

// Parallel to KeyNames: Port defaults to "80", Template to "Default" and UnitName to the empty
// string.
const std::array<const char*, TConfigStore::kKeyCount>& TConfigStore::Defaults() {
    static const std::array<const char*, kKeyCount> defaults = {"80", "60", "Default", "1", "0", "", "0",
                                                                "0",  "0",  "0",       "0", "0"};
    return defaults;
}

TConfigStore::TConfigStore(fs::path file) : File_(std::move(file)) {
    // Defaults are set here too, so Value gives a usable text before Load and when the file is
    // missing.
    for (size_t i = 0; i < kKeyCount; ++i) Values_[i] = Defaults()[i];
}

// Resets to defaults and empty kept parts on every call, so a second Load does not append the
// file's lines twice.
void TConfigStore::Load() {
    for (size_t i = 0; i < kKeyCount; ++i) Values_[i] = Defaults()[i];
    OtherContent_.clear();
    ExtraGlobal_.clear();
    Leading_.clear();

    std::ifstream in(File_, std::ios::binary);
    if (!in) return;
    enum class Where { Leading, Global, Other } where = Where::Leading;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // Lines read in binary mode keep the CR of CRLF files; dropping it lets keys, values and
        // headers compare equal.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A UTF-8 byte order mark can only stand before the first line; left in place it would
        // spoil the first header or key.
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        first = false;

        const std::string trimmed = Trim(line);
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
            const std::string section = Trim(std::string_view(trimmed).substr(1, trimmed.size() - 2));
            if (EqualsIgnoringAsciiCase(section, kGlobalSection)) {
                where = Where::Global;
                continue;
            }
            where = Where::Other;
        }
        switch (where) {
            case Where::Leading:
                // Blank lines before the first section are dropped; Save writes the kept lines
                // straight before [Global].
                if (!trimmed.empty()) Leading_ += line + '\n';
                break;
            case Where::Other:
                OtherContent_ += line + '\n';
                break;
            case Where::Global: {
                if (trimmed.empty()) break;  // the blank line before the next section is written anew
                const size_t equals = line.find('=');
                bool known = false;
                // Lines starting with ; or # are comments even when they hold an equals sign, and
                // go to ExtraGlobal_ like unknown keys.
                if (equals != std::string::npos && trimmed.front() != ';' && trimmed.front() != '#') {
                    const std::string key = Trim(std::string_view(line).substr(0, equals));
                    for (size_t i = 0; i < kKeyCount; ++i) {
                        if (EqualsIgnoringAsciiCase(key, KeyNames()[i])) {
                            // The value is trimmed, so "Port = 8080 " stores "8080".
                            Values_[i] = Trim(std::string_view(line).substr(equals + 1));
                            known = true;
                            break;
                        }
                    }
                }
                // Unknown keys and comments keep their text, but Save writes them after every
                // known key, whatever their place in the file.
                if (!known) ExtraGlobal_ += line + '\n';
                break;
            }
        }
    }
}

bool TConfigStore::Save() const {
    try {
        std::string content = Leading_;
        content += "[Global]\n";
        for (size_t i = 0; i < kKeyCount; ++i) content += std::string(KeyNames()[i]) + '=' + OneLine(Values_[i]) + '\n';
        content += ExtraGlobal_;
        // A blank line separates [Global] from the other sections, since Load dropped the one that
        // stood there.
        if (!OtherContent_.empty()) content += '\n' + OtherContent_;

        // A crash or power cut while writing must leave either the old file or the new one, never half
        // of it: the new content is synced before the rename, and the rename before Save returns.
        if (File_.has_parent_path()) CreatePrivateFolders(File_.parent_path());
        fs::path temporary = File_;
        temporary += ".tmp";
        const int fd = OpenPrivateFile(temporary, O_WRONLY | O_CREAT | O_TRUNC);
        if (fd < 0) return false;
        // A file the operator made keeps the mode they gave it; a new one is the program's user's alone.
        struct stat existing {};
        // The mode is read from the target, not the temporary, so 0640 set by hand on the file
        // stays 0640 after the rename; stat failing for any reason gives kPrivateFileMode.
        const mode_t mode = ::stat(File_.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : kPrivateFileMode;
        // The mode is set before any content is written, and && stops at the first failing step.
        const bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
        const bool closed = ::close(fd) == 0;
        // On any failure the temporary file is removed and the old file is left untouched.
        if (!written || !closed) {
            ::unlink(temporary.c_str());
            return false;
        }
        try {
            RenameDurably(temporary, File_);
        } catch (const fs::filesystem_error&) {
            ::unlink(temporary.c_str());
            return false;
        }
        return true;
    } catch (...) {
        // Any other exception thrown on the way becomes false, so Save never throws.
        return false;
    }
}

// Example: "0x50" with the range 1 to 65535 gives 80, while "99999" or "abc" gives fallback.
// IsInteger is checked first because ToInt64 alone would turn a bad text into 0, which may lie
// inside the range.
int TConfigStore::IntInRange(Key key, int min, int max, int fallback) const {
    const std::string& text = Values_[key];
    if (!IsInteger(text)) return fallback;
    const long long value = ToInt64(text);
    if (value < min || value > max) return fallback;
    return static_cast<int>(value);
}

}  // namespace orvanta
