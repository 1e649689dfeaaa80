#include "base/instance_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/private_files.h"

namespace orvanta {

TInstanceGuard::TInstanceGuard(const std::filesystem::path& appFolder) : LockFile_(appFolder / "Orvanta.lock") {
    Fd_ = OpenPrivateFile(LockFile_, O_RDWR | O_CREAT);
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
