#include "disk_faults.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <stdexcept>

namespace orvanta::test {

TFileSizeLimit::TFileSizeLimit(std::uintmax_t bytes) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("getrlimit failed");
    PreviousSoft_ = limit.rlim_cur;
    PreviousHandler_ = signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        signal(SIGXFSZ, PreviousHandler_);
        throw std::runtime_error("setrlimit failed");
    }
    Active_ = true;
}

TFileSizeLimit::~TFileSizeLimit() { Lift(); }

void TFileSizeLimit::Lift() {
    if (!Active_) return;
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(PreviousSoft_);
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, PreviousHandler_);
    Active_ = false;
}

bool LimitFileSizeOf(pid_t pid, std::optional<std::uintmax_t> bytes) {
    if (pid <= 0) return false;  // 0 would be this process
    rlimit limit{};
    if (prlimit(pid, RLIMIT_FSIZE, nullptr, &limit) != 0) return false;
    limit.rlim_cur = bytes ? static_cast<rlim_t>(*bytes) : limit.rlim_max;
    return prlimit(pid, RLIMIT_FSIZE, &limit, nullptr) == 0;
}

unsigned ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path.string());
    return info.st_mode & 07777;
}

TScopedUmask::TScopedUmask(mode_t mask) : Previous_(umask(mask)) {}

TScopedUmask::~TScopedUmask() { umask(Previous_); }

}  // namespace orvanta::test
