/*
 * Copies a file into a temporary beside the target and then renames it over the target, so the
 * target changes only once the whole copy is written. CopyFileWithProgress first removes any
 * temporary left by an interrupted copy, then hands the work to CopyContent. CopyContent reads the
 * source in kCopyBlockSize blocks, writes each block out and reports progress after each one, then
 * syncs and closes the temporary. On any failure the temporary is removed and the error is raised
 * again.
 */
#include "host/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <system_error>

#include "base/durable_files.h"
#include "base/file_descriptor.h"
#include "base/private_files.h"

namespace orvanta {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void RaiseErrno(int error, const std::string& what, const fs::path& path) {
    throw std::system_error(error, std::generic_category(), what + " \"" + path.string() + "\"");
}

// Reads up to one block; short only at the end of the file.
std::size_t ReadBlock(int fd, char* buffer, const fs::path& path) {
    // read may return fewer bytes than asked, so the loop keeps reading until the block is full or
    // read returns 0 at the end of the file.
    std::size_t filled = 0;
    while (filled < kCopyBlockSize) {
        const ssize_t got = ::read(fd, buffer + filled, kCopyBlockSize - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            RaiseErrno(errno, "cannot read", path);
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

void CopyContent(const fs::path& source, const fs::path& temporary, const TCopyProgress& progress) {
    TFileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) RaiseErrno(errno, "cannot open", source);
    struct stat info {};
    if (::fstat(in.Get(), &info) != 0) RaiseErrno(errno, "cannot read", source);
    if (!S_ISREG(info.st_mode)) RaiseErrno(EINVAL, "not a file:", source);
    // Rounds the size up to whole blocks: 5000 bytes gives (5000 + 2047) / 2048 = 3 blocks, and an
    // empty file gives 0.
    const long long total = (static_cast<long long>(info.st_size) + static_cast<long long>(kCopyBlockSize) - 1) /
                            static_cast<long long>(kCopyBlockSize);

    // O_EXCL fails if the temporary already exists, which is why the caller removes leftovers
    // before calling here.
    TFileDescriptor out(OpenPrivateFile(temporary, O_WRONLY | O_CREAT | O_EXCL));
    if (out.Get() < 0) RaiseErrno(errno, "cannot create", temporary);
    std::array<char, kCopyBlockSize> block{};
    long long done = 0;
    for (;;) {
        const std::size_t size = ReadBlock(in.Get(), block.data(), source);
        if (size == 0) break;
        WriteAllBytes(out.Get(), std::string_view(block.data(), size), temporary);
        ++done;
        // A source that grew during the copy gives more blocks than counted, so total is raised to
        // done and never reported below it.
        if (progress) progress(done, total < done ? done : total);
    }
    // The data is synced before the close and the rename, so the final name never points to
    // content that is not yet on the disk.
    if (::fsync(out.Get()) != 0) RaiseErrno(errno, "cannot sync", temporary);
    if (out.Close() != 0) RaiseErrno(errno, "cannot write", temporary);
}

}  // namespace

fs::path CopyInProgressPath(const fs::path& target) {
    fs::path temporary = target;
    temporary += ".copying";
    return temporary;
}

void CopyFileWithProgress(const fs::path& source, const fs::path& target, const TCopyProgress& progress) {
    const fs::path temporary = CopyInProgressPath(target);
    // What an interrupted copy left behind is no one's data.
    std::error_code ignored;
    // Without this removal, the O_EXCL open would fail on a leftover temporary.
    fs::remove(temporary, ignored);
    try {
        CopyContent(source, temporary, progress);
        RenameDurably(temporary, target);
    } catch (...) {
        // The target is left untouched, and the original exception is rethrown unchanged.
        fs::remove(temporary, ignored);
        throw;
    }
}

}  // namespace orvanta
