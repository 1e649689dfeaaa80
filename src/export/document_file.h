// Saving a document so that a reader finds either the whole new file or what was there before: the
// bytes go to a temporary file beside the target, which is synced and then renamed over it.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace orvanta {

// Makes a new empty owner-only file in the target's folder (a hidden name after the target's), hands
// its path to write, which fills it by name, syncs it and renames it over path (the folder synced
// after). When write throws, or anything after it fails, the temporary file is removed and the error
// propagates; the failures of this function itself raise EDocumentWrite.
// Thread-safety: none of its own; write runs on the calling thread.
void SaveThroughTemporary(const std::filesystem::path& path,
                          const std::function<void(const std::filesystem::path& temporary)>& write);

// The same for a document already held in memory (base's WriteFileDurably, its errors as EDocumentWrite).
void SaveDocumentBytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace orvanta
