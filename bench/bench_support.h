// What the bench programs share: the median of several runs (so that one slow run on a loaded machine
// does not decide the figure), their --marks/--runs options and the scratch folder of their database.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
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

struct TMarksAndRuns {
    long long Marks = 1000000;
    int Runs = 5;
};

// Reads "--marks N" (at least 1000) and "--runs R" (at least 1) over the defaults; any other argument
// prints the program's usage and gives nothing.
inline std::optional<TMarksAndRuns> ParseMarksAndRuns(int argc, char** argv, const char* program,
                                                      TMarksAndRuns options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--marks" && i + 1 < argc) {
            options.Marks = std::max(1000LL, std::atoll(argv[++i]));
        } else if (arg == "--runs" && i + 1 < argc) {
            options.Runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::cerr << "usage: " << program << " [--marks N] [--runs R]\n";
            return std::nullopt;
        }
    }
    return options;
}

// A new folder of the system's temporary folder for one run, removed with everything in it at the end.
// Thread-safety: owned by the program's main thread.
class TScratchFolder {
public:
    explicit TScratchFolder(const std::string& name)
        : Path_(std::filesystem::temp_directory_path() / ("orvanta-bench-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(Path_);
    }
    ~TScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path_, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return Path_; }

private:
    std::filesystem::path Path_;
};

}  // namespace orvanta::bench
