// A full disk as a test can make it without special rights: a file size limit (RLIMIT_FSIZE). A write
// that crosses the limit fails with EFBIG, as one on a full disk fails with ENOSPC, while reads and
// writes below it go on; SIGXFSZ, which would end the process, is ignored while a limit is set here.
// The mode helpers look at what a first start leaves behind.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace orvanta::test {

// Limits every file this process writes to `bytes` (offsets at or past it cannot be written) until Lift
// or destruction, which restore the previous limit and SIGXFSZ disposition.
// Thread-safety: one per process at a time, made and freed by one thread.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(std::uintmax_t bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    void Lift();

private:
    bool Active_ = false;
    std::uintmax_t PreviousSoft_ = 0;
    void (*PreviousHandler_)(int) = nullptr;
};

// The same limit on another process of this user (the server under test, which ignores SIGXFSZ itself);
// nullopt lifts it back to the hard limit. False when the kernel refused.
[[nodiscard]] bool LimitFileSizeOf(pid_t pid, std::optional<std::uintmax_t> bytes);

// File modes that hold for root too: for a scope, the calling thread loses the capabilities that let
// root read, write and search whatever the modes say (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so a
// folder made read-only refuses it as it refuses any user. Does nothing for other users, whom the
// modes bind already. Active() is false when the kernel refused the change (the test then skips).
// Thread-safety: capabilities are per thread; made and freed by the thread that runs the code under test.
class TModesBindRoot {
public:
    TModesBindRoot();
    ~TModesBindRoot();
    TModesBindRoot(const TModesBindRoot&) = delete;
    TModesBindRoot& operator=(const TModesBindRoot&) = delete;
    bool Active() const { return Active_; }

private:
    bool Active_ = false;
    bool Dropped_ = false;
    unsigned PreviousEffective_[2] = {0, 0};
};

// The permission bits of a file or folder (following links).
unsigned ModeOf(const std::filesystem::path& path);

// Sets the process umask for a scope, so a test sees the modes the code gives, not the runner's umask.
// Thread-safety: belongs to the test's thread; the umask is the whole process's.
class TScopedUmask {
public:
    explicit TScopedUmask(mode_t mask);
    ~TScopedUmask();
    TScopedUmask(const TScopedUmask&) = delete;
    TScopedUmask& operator=(const TScopedUmask&) = delete;

private:
    mode_t Previous_;
};

}  // namespace orvanta::test
