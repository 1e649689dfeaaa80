// Copying a database file for the maintenance commands: in small blocks so a progress bar moves, and
// durably, so a copy the program reports as made is whole on the disk and never half-written under its
// final name.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>

namespace orvanta {

// Bytes read and written per step; the progress callback hears once per block.
inline constexpr std::size_t kCopyBlockSize = 2048;

// Told after each block: blocks copied so far of the blocks the source held when the copy began.
using TCopyProgress = std::function<void(long long done, long long total)>;

// Copies source to target through a new owner-only (0600) file beside target, which is synced and then
// renamed over target (the folder synced after the rename). A file at target stays as it was until the
// whole copy is on the disk. An empty source gives an empty target and no progress call. Errors raise
// std::system_error (errno and the path) or filesystem_error; the partial file is removed first.
// Thread-safety: none of its own; progress runs on the calling thread.
void CopyFileWithProgress(const std::filesystem::path& source, const std::filesystem::path& target,
                          const TCopyProgress& progress = {});

// The temporary name the copy is written under: target's name with ".copying" in the same folder.
std::filesystem::path CopyInProgressPath(const std::filesystem::path& target);

}  // namespace orvanta
