/*
 * Names, finds and deletes a class's attachment file within one folder. ClassAttachmentName builds
 * "<id><ext>", keeping only a short alphanumeric extension. RemoveClassAttachments deletes the
 * regular files matching that key. StoredClassAttachment turns a stored Misc name into a path only
 * when it names a regular file directly inside the folder.
 */
#include "host/class_attachments.h"

#include <stdexcept>
#include <system_error>
#include <vector>

namespace orvanta {

namespace {

constexpr std::size_t kMaxExtensionLength = 10;  // characters after the dot

bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The extension includes its dot, so its size runs from 2 to 11: ".jpeg" passes, while "." and
// ".j-g" fail.
bool IsPlainExtension(const std::string& extension) {
    if (extension.size() < 2 || extension.size() > kMaxExtensionLength + 1 || extension[0] != '.')
        return false;
    for (std::size_t i = 1; i < extension.size(); ++i)
        if (!IsAsciiLetterOrDigit(extension[i])) return false;
    return true;
}

bool IsPlainFileName(const std::string& name) {
    // The explicit length 3 keeps the NUL in the set; the literal alone would end before it.
    static const std::string kForbidden("/\\\0", 3);
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(kForbidden) == std::string::npos;
}

// For key "12": "12" and "12.jpg" match, but "123.jpg" does not, because the character after the
// key is '3'.
bool IsAttachmentOf(const std::string& name, const std::string& key) {
    return name == key ||
           (name.size() > key.size() && name.compare(0, key.size(), key) == 0 && name[key.size()] == '.');
}

}  // namespace

std::filesystem::path ClassAttachmentFolder(const std::filesystem::path& appFolder) {
    return appFolder / "Web" / "Attachment" / "Class";
}

std::string ClassAttachmentName(long long classId, const std::filesystem::path& chosenFile) {
    if (classId < 1) throw std::invalid_argument("a class attachment needs a stored class");
    const std::string extension = chosenFile.extension().string();
    // For class 12, "photo.JPG" gives "12.JPG" and "a.tar.gz" gives "12.gz". "notes" and ".bashrc"
    // have no extension and give "12".
    return std::to_string(classId) + (IsPlainExtension(extension) ? extension : std::string());
}

void RemoveClassAttachments(const std::filesystem::path& folder, long long classId) {
    namespace fs = std::filesystem;
    const std::string key = std::to_string(classId);
    std::error_code missing;
    // With the error_code overload, a missing or unreadable folder returns instead of throwing.
    if (!fs::is_directory(folder, missing)) return;
    // Names first, deletions after: the listing is not disturbed by its own removals.
    std::vector<fs::path> doomed;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (!IsAttachmentOf(entry.path().filename().string(), key)) continue;
        // symlink_status judges the link itself rather than its target, so links are never
        // collected.
        if (entry.symlink_status().type() == fs::file_type::regular) doomed.push_back(entry.path());
    }
    // A failed removal throws and leaves the remaining files in place.
    for (const fs::path& file : doomed) fs::remove(file);
}

std::optional<std::filesystem::path> StoredClassAttachment(const std::filesystem::path& folder,
                                                           const std::string& misc) {
    namespace fs = std::filesystem;
    if (!IsPlainFileName(misc)) return std::nullopt;
    const fs::path file = folder / misc;
    std::error_code error;
    // A name that does not exist gives the not_found type and so nothing, without throwing.
    if (fs::symlink_status(file, error).type() != fs::file_type::regular) return std::nullopt;
    return file;
}

}  // namespace orvanta
