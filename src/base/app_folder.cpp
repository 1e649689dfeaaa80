#include "base/app_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "base/durable_files.h"
#include "base/private_files.h"

namespace orvanta {

namespace fs = std::filesystem;

namespace {

std::string EnvValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

fs::path HomeFolder() {
    if (std::string home = EnvValue("HOME"); !home.empty()) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return fs::current_path();
}

}  // namespace

fs::path ResolveAppFolder(const std::optional<std::string>& homeOption) {
    fs::path folder;
    if (homeOption && !homeOption->empty()) {
        folder = *homeOption;
    } else if (std::string home = EnvValue("ORVANTA_HOME"); !home.empty()) {
        folder = home;
    } else if (std::string dataHome = EnvValue("XDG_DATA_HOME"); !dataHome.empty() && fs::path(dataHome).is_absolute()) {
        // A relative XDG_DATA_HOME is invalid by its own rules and is ignored.
        folder = fs::path(dataHome) / "orvanta";
    } else {
        folder = HomeFolder() / ".local" / "share" / "orvanta";
    }
    folder = fs::absolute(folder).lexically_normal();
    CreatePrivateFolders(folder);
    return folder;
}

fs::path DefaultSiteFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::path("share") / "orvanta" / "Web";
    return (exe.parent_path() / ".." / "share" / "orvanta" / "Web").lexically_normal();
}

std::filesystem::path ShippedManualFile() { return DefaultSiteFolder().parent_path() / kManualFileName; }

std::filesystem::path FindManual(const std::filesystem::path& appFolder) {
    std::error_code ec;
    for (const std::filesystem::path& candidate : {appFolder / kManualFileName, ShippedManualFile()})
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    return {};
}

namespace {

// Copies the folder source to target, which does not exist yet. The copy is made beside the target
// and renamed, so an interrupted copy never looks like an operator's folder; it is on the disk before
// the rename, so a power cut cannot leave a folder of empty files that is never copied again. The copy
// takes the source's modes, which are meant for an installation, not for one user's data folder.
void CopyFolderDurably(const fs::path& source, const fs::path& target) {
    const fs::path partial = target.parent_path() / ("." + target.filename().string() + ".partial");
    std::error_code ec;
    fs::remove_all(partial, ec);
    fs::copy(source, partial, fs::copy_options::recursive);
    RestrictTreeToOwner(partial);
    SyncTree(partial);
    RenameDurably(partial, target);
}

}  // namespace

void InstallDefaultSite(const fs::path& appFolder, const fs::path& siteSource) {
    const fs::path web = appFolder / "Web";
    std::error_code ec;
    if (!fs::exists(web, ec) && fs::is_directory(siteSource, ec)) {
        CreatePrivateFolders(appFolder);
        CopyFolderDurably(siteSource, web);
    } else if (fs::is_directory(web, ec) && fs::is_directory(siteSource, ec)) {
        // A site copied by an older version lacks the folders a newer one ships (the phone client's
        // m/ among them): those come whole. Nothing inside a folder the site has is added or replaced.
        for (const fs::directory_entry& entry : fs::directory_iterator(siteSource)) {
            const fs::path target = web / entry.path().filename();
            if (entry.is_directory() && !fs::exists(fs::symlink_status(target, ec)))
                CopyFolderDurably(entry.path(), target);
        }
    }
    CreatePrivateFolders(web / "Template" / "Default");
    CreatePrivateFolders(web / "Attachment" / "Class");
}

}  // namespace orvanta
