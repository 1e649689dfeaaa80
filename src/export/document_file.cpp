#include "export/document_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "base/durable_files.h"
#include "base/file_descriptor.h"
#include "export/export_errors.h"

namespace orvanta {

namespace fs = std::filesystem;

namespace {

// A new empty file beside target, named after it; its descriptor is returned open.
int CreateTemporary(const fs::path& target, fs::path& temporary) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw EDocumentWrite(target, errno);
    temporary = name.data();
    return fd;
}

void SyncAndClose(TFileDescriptor& file, const fs::path& target) {
    if (::fsync(file.Get()) != 0) throw EDocumentWrite(target, errno);
    if (file.Close() != 0) throw EDocumentWrite(target, errno);
}

void Publish(const fs::path& temporary, const fs::path& target) {
    try {
        RenameDurably(temporary, target);
    } catch (const fs::filesystem_error& error) {
        // After a failed folder sync the rename has happened: the file is there, only perhaps not yet
        // on the disk. Either way the caller is told.
        throw EDocumentWrite(target, error.code().value());
    }
}

}  // namespace

void SaveThroughTemporary(const fs::path& path, const std::function<void(const fs::path& temporary)>& write) {
    fs::path temporary;
    TFileDescriptor created(CreateTemporary(path, temporary));
    try {
        if (created.Close() != 0) throw EDocumentWrite(path, errno);
        write(temporary);
        TFileDescriptor written(::open(temporary.c_str(), O_RDONLY | O_CLOEXEC));
        if (written.Get() < 0) throw EDocumentWrite(path, errno);
        SyncAndClose(written, path);
        Publish(temporary, path);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

void SaveDocumentBytes(const fs::path& path, std::string_view bytes) {
    try {
        WriteFileDurably(path, bytes);
    } catch (const fs::filesystem_error& error) {
        throw EDocumentWrite(path, error.code().value());
    }
}

}  // namespace orvanta
