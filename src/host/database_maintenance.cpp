#include "host/database_maintenance.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <system_error>

#include "base/durable_files.h"
#include "host/main_database_setup.h"

namespace orvanta {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCompressDone = "数据库压缩完成";
constexpr const char* kCompressFailed = "数据库压缩失败";
constexpr const char* kClearDone = "数据库清空完成";
constexpr const char* kClearFailed = "数据库清空失败";
constexpr const char* kBackUpDone = "数据库备份完成";
constexpr const char* kBackUpFailed = "数据库备份失败";
constexpr const char* kRestoreDone = "数据库还原完成。";
constexpr const char* kRestoreLocked = "数据库文件被锁定，请尝试系统重启后再还原。";
constexpr const char* kRestoreFailed = "未知故障，可尝试将已备份的数据库文件直接覆盖错误文件：";

TMaintenanceOutcome Outcome(TMaintenanceOutcome::Kind kind, std::string text) {
    TMaintenanceOutcome outcome;
    outcome.Type = kind;
    outcome.Text = std::move(text);
    return outcome;
}

// The same file: the same path text, or another spelling of it (./, a link, a hard link).
bool SameFile(const fs::path& a, const fs::path& b) {
    if (a.string() == b.string()) return true;
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

// Raises filesystem_error when something at path could not be removed (a folder with content, a folder
// this user may not write to).
void RemoveIfPresent(const fs::path& path) {
    fs::remove(path);
}

// A database file is plain when it begins with the engine's own header; an encrypted one begins with
// its salt.
bool HasPlainHeader(const fs::path& file) {
    static constexpr char kHeader[] = "SQLite format 3";
    char head[sizeof kHeader] = {};
    std::ifstream in(file, std::ios::binary);
    in.read(head, sizeof head);
    return in.gcount() == static_cast<std::streamsize>(sizeof head) && std::equal(head, head + sizeof head, kHeader);
}

// The main file held for a command that copies or replaces it: the readers closed and the rollback journal
// instead of WAL (switching needs the file to itself), so the one file holds the whole database. Resume
// puts back what was changed, reopening the connection when the command closed it; the destructor does
// so after an error.
// Thread-safety: belongs to the command's thread.
class TMainFilePause {
public:
    TMainFilePause(TDBOrvanta& database, TLogFile* log) : Database_(database), Log_(log) {
        ReadersWereOpen_ = Database_.Readers() != nullptr;
        Database_.CloseReaders();
        try {
            TSQLite3DB& connection = Database_.Connection();
            if (!connection.Connected()) connection.Open();  // left closed by a command that could not reopen it
            Wal_ = connection.JournalMode() == "wal";
            if (Wal_) connection.SetWalMode(false);
        } catch (...) {
            Resume();
            throw;
        }
    }
    ~TMainFilePause() { Resume(); }
    TMainFilePause(const TMainFilePause&) = delete;
    TMainFilePause& operator=(const TMainFilePause&) = delete;

    // The same file as before: WAL and the readers as they were.
    void Resume() {
        if (Resumed_) return;
        Resumed_ = true;
        Reopen();
        if (Wal_) Try([&] { Database_.SwitchToWal(); });
        if (ReadersWereOpen_) Try([&] { Database_.OpenReaders(kMainDbReaders); });
    }

    // Another file in the previous one's place: opened as the start-up opens the main file.
    void ResumeWithNewFile() {
        if (Resumed_) return;
        Resumed_ = true;
        Reopen();
        Try([&] { Database_.SwitchToWal(); });
        PrepareMainDatabase(Database_, Log_);
    }

private:
    void Reopen() {
        TSQLite3DB& connection = Database_.Connection();
        Try([&] {
            if (!connection.Connected()) connection.Open();
        });
    }
    // Each step of putting things back is worth trying after another one failed.
    void Try(const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& error) {
            LogTo(Log_, error.what());
        }
    }

    TDBOrvanta& Database_;
    TLogFile* Log_;
    bool ReadersWereOpen_ = false;
    bool Wal_ = false;
    bool Resumed_ = false;
};

}  // namespace

TDatabaseMaintenance::TDatabaseMaintenance(TServiceState& state) : State_(state) {}

fs::path TDatabaseMaintenance::MainDbPath() const { return fs::path(State_.MainDbPath); }

fs::path TDatabaseMaintenance::SafetyCopyPath() const { return State_.AppFolder / "Database" / "Orvanta.bak"; }

fs::path TDatabaseMaintenance::SuggestedBackupPath() const { return SuggestedBackupPath(State_.AppFolder, TDate::Today()); }

fs::path TDatabaseMaintenance::SuggestedBackupPath(const fs::path& appFolder, const TDate& day) {
    char name[32];
    std::snprintf(name, sizeof name, "Orvanta_%04d%02u%02u.bak", day.Year(), day.Month(), day.Day());
    return appFolder / "Database" / name;
}

TDBOrvanta& TDatabaseMaintenance::MainDb() const { return *State_.MainDb; }

void TDatabaseMaintenance::Log(const std::string& message) const { LogTo(State_.LogPtr(), message); }

void TDatabaseMaintenance::ReloadLists(TMaintenanceOutcome& outcome) {
    // A load that fails half-way has published some of the lists: the windows refresh all the same.
    outcome.ListsReloaded = true;
    try {
        MainDb().LoadDomainLists(State_.Lists);
    } catch (const std::exception& error) {
        Log(error.what());
    }
}

TMaintenanceOutcome TDatabaseMaintenance::Compress() {
    std::lock_guard busy(Busy_);
    if (MainDb().Compact()) return Outcome(TMaintenanceOutcome::Information, kCompressDone);
    return Outcome(TMaintenanceOutcome::Warning, kCompressFailed);
}

TMaintenanceOutcome TDatabaseMaintenance::Clear(const TCopyProgress& progress) {
    std::lock_guard busy(Busy_);
    TDBOrvanta& database = MainDb();
    try {
        TMainFilePause pause(database, State_.LogPtr());
        TStorageResult cleared;
        {
            TSQLite3DB& connection = database.Connection();
            TConnectionLockGuard guard(connection);
            connection.Close();
            // Nothing is emptied unless the safety copy of this very content is on the disk.
            RemoveIfPresent(SafetyCopyPath());
            CopyFileWithProgress(MainDbPath(), SafetyCopyPath(), progress);
            connection.Open();
            cleared = database.ClearData();
        }
        pause.Resume();
        if (!cleared) return Outcome(TMaintenanceOutcome::Warning, kClearFailed);
        Log("数据库已清空，原数据保存在 \"" + SafetyCopyPath().string() + "\"");
        TMaintenanceOutcome outcome = Outcome(TMaintenanceOutcome::Information, kClearDone);
        outcome.DataChanged = true;
        ReloadLists(outcome);
        return outcome;
    } catch (const std::exception& error) {
        Log(std::string(kClearFailed) + "：" + error.what());
        return Outcome(TMaintenanceOutcome::Warning, std::string(kClearFailed) + "\r\n" + error.what());
    }
}

TMaintenanceOutcome TDatabaseMaintenance::BackUp(const fs::path& target, const TCopyProgress& progress) {
    std::lock_guard busy(Busy_);
    if (SameFile(target, MainDbPath())) {
        return Outcome(TMaintenanceOutcome::Warning, "不能覆盖数据库文件 \"" + State_.MainDbPath + "\"");
    }
    // The copy is made under a name of its own and replaces target only once it is whole: a failed
    // backup neither leaves a broken file under the chosen name nor costs the file that was there.
    const fs::path temporary = CopyInProgressPath(target);
    std::error_code ignored;
    fs::remove(temporary, ignored);
    fs::remove(temporary.string() + "-journal", ignored);
    TStorageResult copied = MainDb().BackupToFile(temporary.string(), progress);
    try {
        if (copied && !MainDb().Connection().Password().empty() && HasPlainHeader(temporary)) {
            copied = TStorageResult::Failure("the copy of an encrypted database came out plain");
        }
        if (copied) RenameDurably(temporary, target);
    } catch (const std::exception& error) {
        copied = TStorageResult::Failure(error.what());
    }
    if (copied) return Outcome(TMaintenanceOutcome::Information, kBackUpDone);
    fs::remove(temporary, ignored);
    Log(std::string(kBackUpFailed) + " \"" + target.string() + "\"：" + copied.Message);
    return Outcome(TMaintenanceOutcome::Warning, kBackUpFailed);
}

TMaintenanceOutcome TDatabaseMaintenance::Restore(const fs::path& source, const TCopyProgress& progress) {
    std::lock_guard busy(Busy_);
    const fs::path mainPath = MainDbPath();
    if (SameFile(source, mainPath)) return {};
    TDBOrvanta& database = MainDb();
    // A file of another product, with another key, or no database at all is refused before anything
    // changes.
    if (TStorageResult valid = database.ValidateFile(source.string(), kMainDatabaseName); !valid) {
        return Outcome(TMaintenanceOutcome::Warning, valid.Message);
    }
    const bool fromSafetyCopy = SameFile(source, SafetyCopyPath());
    // The previous file waits here until the restored one opens: as the new safety copy, or (restoring the
    // safety copy itself) under a name of its own, deleted after success.
    fs::path aside = SafetyCopyPath();
    if (fromSafetyCopy) {
        aside = mainPath;
        aside += ".restoring";
    }
    try {
        TMainFilePause pause(database, State_.LogPtr());
        {
            TSQLite3DB& connection = database.Connection();
            TConnectionLockGuard guard(connection);
            connection.Close();
            bool asideCleared = false;
            bool renamed = false;
            try {
                RemoveIfPresent(aside);
                asideCleared = true;
                RenameDurably(mainPath, aside);
                renamed = true;
                if (fs::exists(mainPath)) {
                    pause.Resume();
                    return Outcome(TMaintenanceOutcome::Information, kRestoreLocked);
                }
                // A clean close leaves no journal; whatever is there belongs to no content of the new file.
                for (const char* suffix : {"-wal", "-shm", "-journal"}) RemoveIfPresent(mainPath.string() + suffix);
                CopyFileWithProgress(source, mainPath, progress);
                connection.Open();
            } catch (const std::exception& error) {
                Log(std::string("数据库还原失败：") + error.what());
                // A rename whose folder sync failed has still happened.
                std::error_code ignored;
                const bool previousAside =
                    renamed || (asideCleared && !fs::exists(mainPath, ignored) && fs::exists(aside, ignored));
                // Whatever stands at the main path now is the new copy: the previous file goes back.
                if (previousAside) {
                    try {
                        connection.Close();
                        RemoveIfPresent(mainPath);
                        RenameDurably(aside, mainPath);
                    } catch (const std::exception& putBackError) {
                        Log(std::string("数据库还原失败，原数据库文件仍在 \"") + aside.string() + "\"：" +
                            putBackError.what());
                    }
                }
                pause.Resume();
                return Outcome(TMaintenanceOutcome::Warning, std::string(kRestoreFailed) + "\r\n" + error.what());
            }
        }
        if (fromSafetyCopy) {
            std::error_code error;
            if (!fs::remove(aside, error) && error) Log("\"" + aside.string() + "\"：" + error.message());
            if (!fs::remove(source, error) && error) Log("\"" + source.string() + "\"：" + error.message());
        }
        pause.ResumeWithNewFile();
        Log("数据库已从 \"" + source.string() + "\" 还原");
        TMaintenanceOutcome outcome = Outcome(TMaintenanceOutcome::Information, kRestoreDone);
        outcome.DataChanged = true;
        ReloadLists(outcome);
        return outcome;
    } catch (const std::exception& error) {
        Log(std::string("数据库还原失败：") + error.what());
        return Outcome(TMaintenanceOutcome::Warning, std::string(kRestoreFailed) + "\r\n" + error.what());
    }
}

}  // namespace orvanta
