// The errors of the document writers: no document to write, and a document that could not be saved.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace orvanta {

// Exporting when no report (or weekly sheet) has been built: "文档不存在".
// Thread-safety: an exception value.
class ENoActiveDocument : public std::runtime_error {
public:
    ENoActiveDocument();
};

// A document that could not be saved; nothing was left at its path (a file that was there before is
// unchanged). what() names the file and the reason for the reader ("没有写入该文件夹的权限",
// "磁盘空间不足", ...); Error() is the errno behind it, 0 when the writing library gave none.
// Thread-safety: an exception value.
class EDocumentWrite : public std::runtime_error {
public:
    EDocumentWrite(const std::filesystem::path& path, int error, const std::string& detail = {});
    [[nodiscard]] int Error() const { return Error_; }

private:
    int Error_;
};

// The reason a write failed with errno error, as a reader is told it.
std::string WriteFailureReason(int error);

}  // namespace orvanta
