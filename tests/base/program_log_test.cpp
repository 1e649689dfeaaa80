/*
 * Exercises TLogFile, which writes time-stamped lines into one text file per local day inside a
 * log folder and deletes old files from it. The tests check several behaviours. They pin the name
 * built from a calendar day and the exact line layout. Blank messages must create nothing, and a
 * new instance must append to the day's file. A removed folder is made again, and write failures
 * are reported rather than thrown. They also fix which files a purge deletes and require that
 * concurrent writers never split a line.
 */
#include "base/program_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;
using orvanta::TLogFile;
using orvanta::test::ReadFile;
using orvanta::test::TTempDir;
using orvanta::test::WriteFile;

namespace {

// Steps back whole 86400-second days from the current clock and breaks the result into local
// calendar fields, so FileForDay gives the name the log would use for that many days ago.
std::tm DaysAgo(int days) {
    std::time_t when = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
    std::tm result{};
    localtime_r(&when, &result);
    return result;
}

// Everything written to the log folder, in day order, so a test that runs across midnight still
// sees all its lines.
std::string AllLogText(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    // Daily names are zero-padded year, month and day, so sorting the paths as text also sorts
    // them by date.
    std::sort(files.begin(), files.end());
    std::string text;
    for (const auto& file : files) text += ReadFile(file);
    return text;
}

}  // namespace

// tm_year counts from 1900 and tm_mon from zero, so 2024 - 1900 and month 2 must come out as 2024
// and 03 in the name.
TEST(ProgramLog, DailyFileIsNamedByDate) {
    TTempDir dir;
    TLogFile log(dir / "Log", "orvanta");
    std::tm day{};
    day.tm_year = 2024 - 1900;
    day.tm_mon = 2;
    day.tm_mday = 5;
    EXPECT_EQ(log.FileForDay(day), dir / "Log" / "20240305.txt");
}

TEST(ProgramLog, LineFormatAndPercentSignUnchanged) {
    TTempDir dir;
    TLogFile log(dir / "Log", "orvanta");
    log.LogMessage("磁盘 100% 已满 %s %d");
    EXPECT_TRUE(log.LogLine("raw"));
    const std::string text = AllLogText(dir / "Log");
    // LogMessage puts two spaces between the time stamp and the text, LogLine one; regex_match
    // needs the whole file to match, so the percent sign, %s and %d must be written literally and
    // nothing else may appear.
    const std::regex expected(
        "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}  磁盘 100% 已满 %s %d\n"
        "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} raw\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST(ProgramLog, BlankMessageWritesNothing) {
    TTempDir dir;
    TLogFile log(dir / "Log", "orvanta");
    log.LogMessage("");
    log.LogMessage("   ");
    // The constructor does not make the folder, so its absence shows that neither call wrote
    // anything.
    EXPECT_FALSE(fs::exists(dir / "Log"));
}

TEST(ProgramLog, SecondLogOnSameDayAppends) {
    TTempDir dir;
    {
        // first is destroyed at the end of its block before second opens the same day's file,
        // which must be appended to rather than overwritten.
        TLogFile first(dir / "Log", "orvanta");
        first.LogMessage("one");
    }
    TLogFile second(dir / "Log", "orvanta");
    second.LogMessage("two");
    const std::string text = AllLogText(dir / "Log");
    EXPECT_NE(text.find("  one\n"), std::string::npos);
    EXPECT_NE(text.find("  two\n"), std::string::npos);
}

TEST(ProgramLog, DeletedFolderIsRecreated) {
    TTempDir dir;
    TLogFile log(dir / "Log", "orvanta");
    log.LogMessage("before");
    fs::remove_all(dir / "Log");
    log.LogMessage("after");
    const std::string text = AllLogText(dir / "Log");
    EXPECT_EQ(text.find("before"), std::string::npos);
    EXPECT_NE(text.find("  after\n"), std::string::npos);
}

TEST(ProgramLog, UnwritableFolderReturnsFalse) {
    TTempDir dir;
    // A plain file named blocker stands where a folder has to be created, so every write fails.
    WriteFile(dir / "blocker", "a file where the folder should be");
    TLogFile log(dir / "blocker" / "Log", "orvanta");
    EXPECT_FALSE(log.LogLine("lost"));
    log.LogMessage("lost too");  // must not throw
}

TEST(ProgramLog, PurgeRemovesOldProgramLogsAndOldDailyFiles) {
    TTempDir dir;
    const fs::path folder = dir / "Log";
    TLogFile log(folder, "orvanta");
    fs::create_directories(folder);

    const auto now = fs::file_time_type::clock::now();
    const auto setAge = [&](const fs::path& file, int days) {
        WriteFile(file, "x");
        // The extra hour keeps each file clearly past its whole-day age, so the 30-day file is 30
        // days and one hour old.
        fs::last_write_time(file, now - std::chrono::days(days) - std::chrono::hours(1));
    };
    setAge(folder / "orvanta.log", 31);
    setAge(folder / "orvanta-old.log", 40);
    setAge(folder / "orvanta-recent.log", 30);
    setAge(folder / "other.log", 60);
    setAge(folder / "notes.txt", 60);
    const fs::path oldDaily = log.FileForDay(DaysAgo(33));
    const fs::path recentDaily = log.FileForDay(DaysAgo(2));
    const fs::path borderDaily = log.FileForDay(DaysAgo(31));
    // Daily files are judged by the date in their name, whatever their time stamp says.
    setAge(oldDaily, 0);
    setAge(recentDaily, 100);
    setAge(borderDaily, 0);

    log.PurgeOldLogs();

    // By time stamp, orvanta.log at 31 days and orvanta-old.log at 40 are removed while
    // orvanta-recent.log at 30 is kept; other.log and notes.txt survive even at 60 days.
    EXPECT_FALSE(fs::exists(folder / "orvanta.log"));
    EXPECT_FALSE(fs::exists(folder / "orvanta-old.log"));
    EXPECT_TRUE(fs::exists(folder / "orvanta-recent.log"));
    EXPECT_TRUE(fs::exists(folder / "other.log"));
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    // The daily file named 33 days back goes although touched just now, while those named 2 and 31
    // days back stay.
    EXPECT_FALSE(fs::exists(oldDaily));
    EXPECT_TRUE(fs::exists(recentDaily));
    EXPECT_TRUE(fs::exists(borderDaily));
}

TEST(ProgramLog, PurgeWithoutFolderDoesNothing) {
    TTempDir dir;
    TLogFile log(dir / "Log", "orvanta");
    log.PurgeOldLogs();
    EXPECT_FALSE(fs::exists(dir / "Log"));
}

TEST(ProgramLog, LinesFromManyThreadsStayWhole) {
    TTempDir dir;
    TLogFile log(dir / "Log", "orvanta");
    constexpr int kThreads = 4, kLines = 200;
    {
        // The jthreads join when this block ends, so every line is written before the folder is
        // read.
        std::vector<std::jthread> writers;
        for (int t = 0; t < kThreads; ++t)
            writers.emplace_back([&log, t] {
                for (int i = 0; i < kLines; ++i) log.LogMessage("thread " + std::to_string(t) + " line " + std::to_string(i));
            });
    }
    std::istringstream lines(AllLogText(dir / "Log"));
    const std::regex whole("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}  thread \\d line \\d+");
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_TRUE(std::regex_match(line, whole)) << line;
    // Four threads of 200 lines give 800; a torn or merged line would fail the regex or change
    // this count.
    EXPECT_EQ(count, kThreads * kLines);
}
