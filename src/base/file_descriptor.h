// An open file descriptor owned by one scope, and writing a whole buffer to it: the pieces every durable
// write of the program (documents, attachments, database copies) is built of.
#pragma once

#include <filesystem>
#include <string_view>

namespace orvanta {

// Closes the descriptor at scope end unless Close took it.
// Thread-safety: owned by one thread.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd) : Fd_(fd) {}
    ~TFileDescriptor();
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    int Get() const { return Fd_; }
    // close(2) whose error counts: some file systems report a failed write only there. 0 or -1 with errno.
    [[nodiscard]] int Close();

private:
    int Fd_;
};

// Writes all of bytes, going on after interrupted and partial writes. A write that puts nothing (a full
// disk or the file size limit) fails as ENOSPC. Raises filesystem_error("cannot write", path).
void WriteAllBytes(int fd, std::string_view bytes, const std::filesystem::path& path);

}  // namespace orvanta
