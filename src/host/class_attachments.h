// The file attached to a class: one per class, in <AppFolder>/Web/Attachment/Class/, named after the
// class key and the chosen file's extension (12.jpg). The Class row's Misc holds that name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvanta {

// Thread-safety of the functions below: none of their own; the console runs them on its UI thread.

std::filesystem::path ClassAttachmentFolder(const std::filesystem::path& appFolder);

// "<classId>" followed by the chosen file's extension when that is a plain short one ("." and 1 to 10
// ASCII letters or digits, kept as spelled), else nothing: the name never leaves the folder and never
// hides. Throws std::invalid_argument for a key below 1 (a class not stored yet has no attachment).
std::string ClassAttachmentName(long long classId, const std::filesystem::path& chosenFile);

// Deletes the class's attachment: every regular file of the folder (not of its subfolders) named
// "<classId>" or "<classId>.<anything>". Symbolic links are left alone, and what they point to too.
// A missing folder holds nothing. Errors of listing or deleting throw std::filesystem::filesystem_error.
void RemoveClassAttachments(const std::filesystem::path& folder, long long classId);

// The attachment a Misc text names, when it is a plain file name (not empty, no "/", "\", NUL, not
// "." or "..") of a regular file that exists in the folder, not a symbolic link; else nothing.
std::optional<std::filesystem::path> StoredClassAttachment(const std::filesystem::path& folder,
                                                           const std::string& misc);

}  // namespace orvanta
