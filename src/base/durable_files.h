// Making file system changes survive a power cut: a rename, a new file or a removal is only on the disk
// once the folder that holds the entry has been synced, not when the call returns.
#pragma once

#include <filesystem>
#include <string_view>

namespace orvanta {

// Syncs the folder's entries to the disk. A file system that cannot sync a folder (it answers EINVAL)
// has nothing to sync, and a folder this user may not read cannot be synced by it: both are skipped. Any
// other failure raises filesystem_error.
void SyncFolder(const std::filesystem::path& folder);

// Syncs every file and folder under root, and root itself, so a tree that is about to be renamed into
// place is whole on the disk first. Raises filesystem_error.
void SyncTree(const std::filesystem::path& root);

// rename(2) from → to (replacing a file at to), then syncs the folder of to and, when it differs, the
// folder of from. Raises filesystem_error; after a failed folder sync the rename itself has happened.
void RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes bytes as the whole new content of file: into a fresh temporary file beside it, checked to the
// last byte and synced, then renamed over file. On any failure (folder missing or not writable, disk
// full, file size limit) the temporary file is removed, file is left as it was and filesystem_error says
// why.
void WriteFileDurably(const std::filesystem::path& file, std::string_view bytes);

}  // namespace orvanta
