// The program log: one UTF-8 text file per day under Log/, written from any thread, never raising.
#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/thread_annotations.h"

namespace orvanta {

// Thread-safety: LogMessage and LogLine may be called from any thread; Lock_ guards the open file and
// its day, and one line is written whole under it. PurgeOldLogs and RetentionDays belong to the
// start-up thread, before other threads log.
class TLogFile {
public:
    // logFolder is AppFolder/Log; baseName the program's file name without folder and extension.
    TLogFile(std::filesystem::path logFolder, std::string baseName);
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    // Removes BaseName*.log files created RetentionDays or more ago, and daily *.txt files older
    // than RetentionDays (a daily file is named after its day).
    void PurgeOldLogs();
    // Writes "yyyy-MM-dd hh:nn:ss  message"; a blank message writes nothing.
    void LogMessage(std::string_view message) EXCLUDES(Lock_);
    // Writes one line made of the time stamp, a blank and the text; false when no file could be opened.
    [[nodiscard]] bool LogLine(std::string_view text) EXCLUDES(Lock_);

    const std::filesystem::path& LogFolder() const { return LogFolder_; }
    std::filesystem::path FileForDay(const std::tm& day) const;

    int RetentionDays = 31;

private:
    std::filesystem::path LogFolder_;
    std::string BaseName_;
    TMutex Lock_;
    std::FILE* File_ GUARDED_BY(Lock_) = nullptr;
    int OpenedOnYmd_ GUARDED_BY(Lock_) = 0;  // yyyymmdd of the open file
};

// Writes to the log when there is one; storage and web objects hold a possibly empty pointer.
inline void LogTo(TLogFile* log, std::string_view message) {
    if (log) log->LogMessage(message);
}

}  // namespace orvanta
