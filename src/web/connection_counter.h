// The number of open connections of the HTTP host: the console's gauge shows it, and a stop waits
// until it is zero.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>

#include "base/thread_annotations.h"

namespace orvanta {

// Thread-safety: every call from any thread; Mutex_ guards the count, and OnChange_ (fixed at
// construction) is called under it, so the counts it hears arrive in order.
class TConnectionCounter {
public:
    explicit TConnectionCounter(std::function<void(int)> onChange) : OnChange_(std::move(onChange)) {}
    void Opened() EXCLUDES(Mutex_);
    void Closed() EXCLUDES(Mutex_);
    int Count() const EXCLUDES(Mutex_);
    // Waits until no connection is open or the limit passes; true when none is open.
    [[nodiscard]] bool WaitForNone(std::chrono::milliseconds limit) EXCLUDES(Mutex_);

private:
    mutable TMutex Mutex_;
    std::condition_variable_any Changed_;
    int Count_ GUARDED_BY(Mutex_) = 0;
    const std::function<void(int)> OnChange_;
};

}  // namespace orvanta
