/*
 * Keeps the program's files to its user: the umask and the 0600/0700 modes cover what it creates,
 * RestrictTreeToOwner tightens an existing tree, and FindLooseModes only reports data-folder
 * entries open to group or others, which LooseModeMessage words for the operator.
 */
#include "base/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base/durable_files.h"

namespace orvanta {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kGroupAndOthers = S_IRWXG | S_IRWXO;

void AddIfLoose(const fs::path& path, std::vector<TLooseMode>& found) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return;
    // Masking with 07777 keeps setuid, setgid and sticky bits in the report but drops the
    // file-type bits.
    const unsigned mode = info.st_mode & 07777;
    if ((mode & kGroupAndOthers) != 0) found.push_back({path, mode, S_ISDIR(info.st_mode)});
}

void AddFolderAndEntries(const fs::path& folder, std::vector<TLooseMode>& found) {
    AddIfLoose(folder, found);
    std::error_code ec;
    // A folder that is missing or unreadable, or an error partway through the listing, ends the
    // scan quietly with what was found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) AddIfLoose(it->path(), found);
}

}  // namespace

void RestrictNewFileModes() { ::umask(kGroupAndOthers); }

void CreatePrivateFolders(const fs::path& folder) {
    fs::path current;
    for (const fs::path& part : folder) {
        if (part.empty()) continue;  // the element after a trailing slash
        current /= part;
        std::error_code ec;
        // Existing folders are skipped without touching their mode; an error from is_directory
        // counts as missing and leaves the decision to mkdir.
        if (fs::is_directory(current, ec)) continue;
        if (::mkdir(current.c_str(), kPrivateFolderMode) != 0) {
            const int error = errno;
            if (error == EEXIST && fs::is_directory(current, ec)) continue;  // made by someone else meanwhile
            throw fs::filesystem_error("cannot create folder", current, std::error_code(error, std::generic_category()));
        }
        // The new folder exists for good only once the entry in its parent is on the disk.
        const fs::path parent = current.parent_path();
        SyncFolder(parent.empty() ? fs::path(".") : parent);
    }
}

int OpenPrivateFile(const fs::path& file, int flags) {
    // The mode argument counts only when O_CREAT makes the file; an existing file keeps its mode.
    return ::open(file.c_str(), flags | O_CLOEXEC, kPrivateFileMode);
}

void RestrictTreeToOwner(const fs::path& root) {
    const auto restrict = [](const fs::path& path) {
        fs::permissions(path, fs::perms::group_all | fs::perms::others_all, fs::perm_options::remove);
    };
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        if (!it->is_symlink()) restrict(it->path());
    // Any failing entry raises filesystem_error, leaving the entries handled before it already
    // changed.
    restrict(root);
}

std::vector<TLooseMode> FindLooseModes(const fs::path& appFolder) {
    std::vector<TLooseMode> found;
    AddIfLoose(appFolder, found);
    AddIfLoose(appFolder / "Config.ini", found);
    AddIfLoose(appFolder / "Orvanta.lock", found);
    AddFolderAndEntries(appFolder / "Database", found);
    AddFolderAndEntries(appFolder / "Log", found);
    return found;
}

std::string LooseModeMessage(const TLooseMode& loose) {
    char mode[8];
    // A mode of 0644 prints as "0644"; the buffer holds the four digits and the terminator.
    std::snprintf(mode, sizeof mode, "%04o", loose.Mode);
    return std::string(loose.Folder ? "文件夹" : "文件") + " \"" + loose.Path.string() + "\" 的权限为 " + mode +
           "，本机其他用户也能访问；程序不改动它，建议 chmod " + (loose.Folder ? "700" : "600") + "。";
}

}  // namespace orvanta
