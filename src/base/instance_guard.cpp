#include "base/instance_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orvanta {

TInstanceGuard::TInstanceGuard(const std::filesystem::path& appFolder) : LockFile_(appFolder / "Orvanta.lock") {
    Fd_ = ::open(LockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (Fd_ < 0) return;
    // flock belongs to the open file description, so a second guard in this process conflicts too.
    Acquired_ = ::flock(Fd_, LOCK_EX | LOCK_NB) == 0;
    if (!Acquired_) {
        ::close(Fd_);
        Fd_ = -1;
    }
}

TInstanceGuard::~TInstanceGuard() {
    // The file stays: removing it would let a third process lock a fresh file while a second still waits.
    if (Fd_ >= 0) ::close(Fd_);
}

}  // namespace orvanta
