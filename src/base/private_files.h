// Files and folders only the program's user may use: the databases hold every mark and password hash,
// the log names users and addresses, and other accounts on a school's server must see none of them.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvanta {

inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr mode_t kPrivateFolderMode = 0700;

// Sets the process umask to 077, so what the program makes without naming a mode (files of the
// libraries, the client script) is its user's alone too. Called first in a program's main.
void RestrictNewFileModes();

// Creates folder and its missing parents, each 0700, and syncs the folder that gained each new entry.
// Folders that exist keep their mode. Raises filesystem_error.
void CreatePrivateFolders(const std::filesystem::path& folder);

// open(2) with flags (and O_CLOEXEC); a file it creates gets 0600 at most, whatever the umask.
// Returns the descriptor, or -1 with errno set.
int OpenPrivateFile(const std::filesystem::path& file, int flags);

// Takes the group and others bits off root and everything under it (symbolic links are left alone).
// Raises filesystem_error.
void RestrictTreeToOwner(const std::filesystem::path& root);

// A file or folder of the data folder that others than its owner may use.
// Thread-safety: a plain value.
struct TLooseMode {
    std::filesystem::path Path;
    unsigned Mode = 0;  // permission bits
    bool Folder = false;
};

// The data folder itself, Config.ini, the lock file, Database/ and Log/ with what they hold, where a
// group or others bit is set. Web/ is not looked at: the site is for everyone who asks the server.
std::vector<TLooseMode> FindLooseModes(const std::filesystem::path& appFolder);

// One log line for the operator: the path, its mode in octal, and the chmod that would close it.
std::string LooseModeMessage(const TLooseMode& loose);

}  // namespace orvanta
