#include "export/export_errors.h"

#include <cerrno>
#include <cstring>

namespace orvanta {

ENoActiveDocument::ENoActiveDocument() : std::runtime_error("文档不存在") {}

std::string WriteFailureReason(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "没有写入该文件夹的权限";
        case EROFS:
            return "该文件夹只读";
        // EFBIG: the file outgrew what the system lets this program write, which to the reader is as
        // good as a full disk.
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "磁盘空间不足";
        case ENOENT:
        case ENOTDIR:
            return "文件夹不存在";
        case EISDIR:
            return "同名的文件夹已存在";
        case ENAMETOOLONG:
            return "文件名太长";
        default:
            return std::strerror(error);
    }
}

EDocumentWrite::EDocumentWrite(const std::filesystem::path& path, int error, const std::string& detail)
    : std::runtime_error("无法保存文件“" + path.filename().string() + "”：" +
                         (error != 0 ? WriteFailureReason(error) : detail)),
      Error_(error) {}

}  // namespace orvanta
