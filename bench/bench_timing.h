// Timing for the bench programs: the median of several runs, so that one slow run on a loaded machine
// does not decide the figure.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace orvanta::bench {

using TClock = std::chrono::steady_clock;

inline double MsSince(TClock::time_point start) {
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// Runs work runs times (at least once) and returns the median duration in milliseconds.
inline double MedianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int run = 0; run < std::max(runs, 1); ++run) {
        const auto start = TClock::now();
        work();
        times.push_back(MsSince(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace orvanta::bench
