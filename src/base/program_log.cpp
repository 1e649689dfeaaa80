#include "base/program_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <system_error>

#include "base/private_files.h"

namespace orvanta {

namespace {

std::tm LocalTime(std::time_t when) {
    std::tm result{};
    localtime_r(&when, &result);
    return result;
}

int YmdOf(const std::tm& day) {
    return (day.tm_year + 1900) * 10000 + (day.tm_mon + 1) * 100 + day.tm_mday;
}

bool IsBlank(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) > ' ') return false;
    return true;
}

// A daily file is named yyyymmdd.txt; returns its yyyymmdd, or 0 for any other name.
int DailyFileYmd(const std::string& name) {
    if (name.size() != 12 || name.compare(8, 4, ".txt") != 0) return 0;
    int ymd = 0;
    for (int i = 0; i < 8; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        ymd = ymd * 10 + (name[i] - '0');
    }
    return ymd;
}

}  // namespace

TLogFile::TLogFile(std::filesystem::path logFolder, std::string baseName)
    : LogFolder_(std::move(logFolder)), BaseName_(std::move(baseName)) {}

TLogFile::~TLogFile() {
    TMutexLock guard(Lock_);
    if (File_) std::fclose(File_);
    File_ = nullptr;
}

std::filesystem::path TLogFile::FileForDay(const std::tm& day) const {
    char name[32];
    std::snprintf(name, sizeof name, "%04d%02d%02d.txt", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    return LogFolder_ / name;
}

void TLogFile::PurgeOldLogs() {
    try {
        std::error_code ec;
        if (!std::filesystem::is_directory(LogFolder_, ec)) return;

        const auto now = std::filesystem::file_time_type::clock::now();
        const auto oldestKept = now - std::chrono::days(RetentionDays);

        // Daily files are judged by the day in their name, not by their time stamps; counting in
        // calendar days keeps a daylight-saving change from moving the limit by a day.
        const std::tm today = LocalTime(std::time(nullptr));
        const std::chrono::year_month_day cutoff{
            std::chrono::sys_days(std::chrono::year{today.tm_year + 1900} / (today.tm_mon + 1) / today.tm_mday) -
            std::chrono::days(RetentionDays)};
        const int cutoffYmd = static_cast<int>(cutoff.year()) * 10000 +
                              static_cast<int>(static_cast<unsigned>(cutoff.month())) * 100 +
                              static_cast<int>(static_cast<unsigned>(cutoff.day()));

        for (std::filesystem::directory_iterator it(LogFolder_, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.empty() || name[0] == '.') continue;
            std::error_code entryError;
            if (!it->is_regular_file(entryError)) continue;

            bool remove = false;
            const bool isProgramLog = name.size() >= BaseName_.size() + 4 &&
                                      name.compare(0, BaseName_.size(), BaseName_) == 0 &&
                                      name.compare(name.size() - 4, 4, ".log") == 0;
            if (isProgramLog) {
                // Linux keeps no creation time we can rely on; the last change is the nearest stand-in.
                const auto written = std::filesystem::last_write_time(it->path(), entryError);
                remove = !entryError && written <= oldestKept;
            } else if (const int ymd = DailyFileYmd(name); ymd != 0) {
                remove = ymd < cutoffYmd;
            }
            if (remove) std::filesystem::remove(it->path(), entryError);
        }
    } catch (...) {
        // Purging is housekeeping; a failure must not disturb start-up.
    }
}

void TLogFile::LogMessage(std::string_view message) {
    if (IsBlank(message)) return;
    std::string text;
    try {
        text.reserve(message.size() + 1);
        text += ' ';
        text += message;
    } catch (...) {
        return;
    }
    // The log is where failures are told; a line it cannot write has nowhere else to go.
    (void)LogLine(text);
}

bool TLogFile::LogLine(std::string_view text) {
    try {
        TMutexLock guard(Lock_);
        const std::tm now = LocalTime(std::time(nullptr));
        const int ymd = YmdOf(now);
        const std::filesystem::path fileName = FileForDay(now);

        std::error_code ec;
        // A new day, or the file removed under us (folder deleted by hand): start a fresh file.
        if (File_ && (OpenedOnYmd_ != ymd || !std::filesystem::exists(fileName, ec))) {
            std::fclose(File_);
            File_ = nullptr;
        }
        if (!File_) {
            try {
                CreatePrivateFolders(LogFolder_);
            } catch (const std::filesystem::filesystem_error&) {
                if (!std::filesystem::is_directory(LogFolder_, ec)) return false;
            }
            // The log names users and client addresses: the program's user's alone.
            const int fd = OpenPrivateFile(fileName, O_WRONLY | O_APPEND | O_CREAT);
            if (fd < 0) return false;
            File_ = ::fdopen(fd, "ab");
            if (!File_) {
                ::close(fd);
                return false;
            }
            OpenedOnYmd_ = ymd;
        }

        char stamp[40];
        const int stampLength =
            std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", now.tm_year + 1900, now.tm_mon + 1,
                          now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
        std::string line;
        line.reserve(static_cast<size_t>(stampLength) + text.size() + 1);
        line.append(stamp, static_cast<size_t>(stampLength));
        line.append(text);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), File_);
        std::fflush(File_);
        return true;
    } catch (...) {
        return true;
    }
}

}  // namespace orvanta
