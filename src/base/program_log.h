// The program log: one UTF-8 text file per day under Log/, written from any thread, never raising.
#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace orvanta {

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
    void LogMessage(std::string_view message);
    // Writes one line made of the time stamp, a blank and the text; false when no file could be opened.
    [[nodiscard]] bool LogLine(std::string_view text);

    const std::filesystem::path& LogFolder() const { return LogFolder_; }
    std::filesystem::path FileForDay(const std::tm& day) const;

    int RetentionDays = 31;

private:
    std::filesystem::path LogFolder_;
    std::string BaseName_;
    std::mutex Lock_;
    std::FILE* File_ = nullptr;
    int OpenedOnYmd_ = 0;  // yyyymmdd of the open file
};

// Writes to the log when there is one; storage and web objects hold a possibly empty pointer.
inline void LogTo(TLogFile* log, std::string_view message) {
    if (log) log->LogMessage(message);
}

}  // namespace orvanta
