#include "base/durable_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "base/file_descriptor.h"

namespace orvanta {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Raise(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Syncs one file or folder; folder selects O_DIRECTORY so a file renamed into the folder's place is not
// synced instead.
void SyncPath(const fs::path& path, bool folder) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    // A folder this user may write to but not read (a parent made 0733) cannot be synced by it at all.
    if (fd < 0 && folder && errno == EACCES) return;
    if (fd < 0) Raise("cannot open for syncing", path, errno);
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0 && !(folder && error == EINVAL)) Raise("cannot sync", path, error);
}

fs::path FolderOf(const fs::path& path) {
    const fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

}  // namespace

void SyncFolder(const fs::path& folder) { SyncPath(folder, true); }

void SyncTree(const fs::path& root) {
    // Files and subfolders first, the root last: its entries then name content that is already down.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_symlink()) continue;  // a link's target is not part of this tree
        if (it->is_directory()) {
            SyncFolder(it->path());
        } else if (it->is_regular_file()) {
            SyncPath(it->path(), false);
        }
    }
    SyncFolder(root);
}

void RenameDurably(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        throw fs::filesystem_error("cannot rename", from, to, std::error_code(errno, std::generic_category()));
    }
    const fs::path target = FolderOf(to);
    SyncFolder(target);
    if (const fs::path source = FolderOf(from); source != target) SyncFolder(source);
}

void WriteFileDurably(const fs::path& file, std::string_view bytes) {
    const fs::path folder = FolderOf(file);
    std::string name = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    TFileDescriptor descriptor(::mkostemp(name.data(), O_CLOEXEC));
    if (descriptor.Get() < 0) Raise("cannot create", file, errno);
    const fs::path temporary(name);
    try {
        // A short write is as much a failure as a refused one (a full disk or the size limit cuts a write short).
        WriteAllBytes(descriptor.Get(), bytes, file);
        if (::fsync(descriptor.Get()) != 0) Raise("cannot sync", file, errno);
        if (descriptor.Close() != 0) Raise("cannot close", file, errno);
        RenameDurably(temporary, file);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

}  // namespace orvanta
