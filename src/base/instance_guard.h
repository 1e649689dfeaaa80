// One process per data folder: an exclusive lock on AppFolder/Orvanta.lock, held while the guard lives.
#pragma once

#include <filesystem>

namespace orvanta {

// Thread-safety: made and freed by the main thread; Acquired may be read from any thread.
class TInstanceGuard {
public:
    explicit TInstanceGuard(const std::filesystem::path& appFolder);
    ~TInstanceGuard();
    TInstanceGuard(const TInstanceGuard&) = delete;
    TInstanceGuard& operator=(const TInstanceGuard&) = delete;

    // False when another process (or another guard) holds the folder, or the lock file cannot be opened.
    [[nodiscard]] bool Acquired() const { return Acquired_; }
    const std::filesystem::path& LockFile() const { return LockFile_; }

private:
    std::filesystem::path LockFile_;
    int Fd_ = -1;
    bool Acquired_ = false;
};

}  // namespace orvanta
