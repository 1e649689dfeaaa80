/*
 * Provides scope objects for disk-fault and permission tests. Each one saves a process or thread
 * setting when made and puts it back when destroyed. TFileSizeLimit can restore early through
 * Lift, after which destruction does nothing. LimitFileSizeOf applies the same soft limit to
 * another process through prlimit.
 */
#include "disk_faults.h"

#include <linux/capability.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <stdexcept>

namespace orvanta::test {

TFileSizeLimit::TFileSizeLimit(std::uintmax_t bytes) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("getrlimit failed");
    PreviousSoft_ = limit.rlim_cur;
    // SIGXFSZ is ignored before the limit is lowered, so a write crossing the limit fails with
    // EFBIG instead of ending the process. If setrlimit fails, the old handler is put back.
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
    // Reads the current limits first so the hard limit is written back unchanged.
    if (prlimit(pid, RLIMIT_FSIZE, nullptr, &limit) != 0) return false;
    limit.rlim_cur = bytes ? static_cast<rlim_t>(*bytes) : limit.rlim_max;
    return prlimit(pid, RLIMIT_FSIZE, &limit, nullptr) == 0;
}

namespace {

constexpr unsigned kModeOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool ThreadCapabilities(__user_cap_data_struct (&data)[2], bool set) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};  // pid 0: the calling thread
    return syscall(set ? SYS_capset : SYS_capget, &header, &data) == 0;
}

}  // namespace

TModesBindRoot::TModesBindRoot() {
    if (geteuid() != 0) {
        Active_ = true;
        return;
    }
    __user_cap_data_struct data[2] = {};
    if (!ThreadCapabilities(data, false)) return;
    PreviousEffective_[0] = data[0].effective;
    PreviousEffective_[1] = data[1].effective;
    // Both capabilities lie in the low word, so the high word is left as it was.
    data[0].effective &= ~kModeOverrides;
    if (!ThreadCapabilities(data, true)) return;
    Dropped_ = true;
    Active_ = true;
}

TModesBindRoot::~TModesBindRoot() {
    if (!Dropped_) return;
    __user_cap_data_struct data[2] = {};
    if (!ThreadCapabilities(data, false)) return;
    data[0].effective = PreviousEffective_[0];
    data[1].effective = PreviousEffective_[1];
    ThreadCapabilities(data, true);
}

unsigned ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path.string());
    // Masking with 07777 drops the file-type bits, keeping permission, setuid, setgid and sticky
    // bits.
    return info.st_mode & 07777;
}

TScopedUmask::TScopedUmask(mode_t mask) : Previous_(umask(mask)) {}

TScopedUmask::~TScopedUmask() { umask(Previous_); }

}  // namespace orvanta::test
