#include "web/connection_counter.h"

namespace orvanta {

void TConnectionCounter::Opened() {
    TMutexLock lock(Mutex_);
    ++Count_;
    if (OnChange_) OnChange_(Count_);
    Changed_.notify_all();
}

void TConnectionCounter::Closed() {
    TMutexLock lock(Mutex_);
    if (Count_ > 0) --Count_;
    if (OnChange_) OnChange_(Count_);
    Changed_.notify_all();
}

int TConnectionCounter::Count() const {
    TMutexLock lock(Mutex_);
    return Count_;
}

bool TConnectionCounter::WaitForNone(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    TMutexLock lock(Mutex_);
    // The loop instead of a predicate keeps the read of Count_ where the analysis sees the lock held.
    while (Count_ != 0) {
        if (Changed_.wait_until(lock, deadline) == std::cv_status::timeout) return Count_ == 0;
    }
    return true;
}

}  // namespace orvanta
