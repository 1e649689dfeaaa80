/*
 * Releases an owned descriptor at scope end or on an explicit Close, and writes a buffer to a
 * descriptor in full, looping until every byte is out or an error is raised.
 */
#include "base/file_descriptor.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace orvanta {

TFileDescriptor::~TFileDescriptor() {
    if (Fd_ >= 0) ::close(Fd_);
}

int TFileDescriptor::Close() {
    const int result = ::close(Fd_);
    // Fd_ is cleared even when close fails, so the destructor never closes that number a second
    // time.
    Fd_ = -1;
    return result;
}

void WriteAllBytes(int fd, std::string_view bytes, const std::filesystem::path& path) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t got = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            const int error = got < 0 ? errno : ENOSPC;
            throw std::filesystem::filesystem_error("cannot write", path, std::error_code(error, std::generic_category()));
        }
        written += static_cast<std::size_t>(got);
    }
}

}  // namespace orvanta
