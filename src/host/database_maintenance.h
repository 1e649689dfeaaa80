// The console's maintenance commands on the main database (compress, clear, back up, restore), whole
// except for the questions and dialogs: the console asks, calls one command, shows the returned text in a
// message box and moves its progress bar on the calls of the progress callback.
//
// A command that copies or replaces the file keeps the previous database usable whatever fails: a clear
// happens only after its safety copy is on the disk, and a restore moves the previous file aside (never
// deleting it) until the replacement is in place and opens, else puts it back and reopens it.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include "base/dates.h"
#include "host/file_copy.h"
#include "web/service_state.h"

namespace orvanta {

// What the console shows after a command, and what it has to refresh.
// Thread-safety: a plain value.
struct [[nodiscard]] TMaintenanceOutcome {
    enum Kind { None, Information, Warning };
    Kind Type = None;  // None: show nothing
    std::string Text;
    // The domain lists were loaded anew: the windows that show them (weekly overview, class editor)
    // refresh on the console's own thread.
    bool ListsReloaded = false;
    // The file now holds other data than before the command (cleared or restored).
    bool DataChanged = false;
};

// The question the console asks before Clear; a No calls nothing.
inline constexpr const char* kClearDatabaseQuestion = "是否清空并初始化数据库？";

// The name a backup's version table must carry for Restore to take it.
inline constexpr const char* kMainDatabaseName = "Orvanta";

// Thread-safety: each command runs whole under Busy_, so two calls never overlap, and may be called from
// any thread (the console's worker thread) while the web service is stopped: a command closes and
// reopens the main connection (holding its lock meanwhile) and its readers, and republishes the domain
// lists, so no request may be reading the database. The progress callback runs on the calling thread.
// The state's MainDb must be open, and it and the paths stay as they are while a command runs. A command
// raises nothing of its own: every failure is the returned warning (and a line in the log).
class TDatabaseMaintenance {
public:
    explicit TDatabaseMaintenance(TServiceState& state);
    TDatabaseMaintenance(const TDatabaseMaintenance&) = delete;
    TDatabaseMaintenance& operator=(const TDatabaseMaintenance&) = delete;

    // AppFolder/Database/Orvanta.db, as the state names it.
    std::filesystem::path MainDbPath() const;
    // AppFolder/Database/Orvanta.bak: the file a clear or a restore keeps of the previous database.
    std::filesystem::path SafetyCopyPath() const;
    // What the save dialog of Backup offers: AppFolder/Database/Orvanta_yyyymmdd.bak for today (local).
    std::filesystem::path SuggestedBackupPath() const;
    static std::filesystem::path SuggestedBackupPath(const std::filesystem::path& appFolder, const TDate& day);

    // VACUUM of the main file.
    TMaintenanceOutcome Compress();
    // Copies the file to the safety copy, then empties every table but the version row's.
    TMaintenanceOutcome Clear(const TCopyProgress& progress = {});
    // An online copy of the main database, with its key, to target (replaced once the copy is whole).
    TMaintenanceOutcome BackUp(const std::filesystem::path& target, const TCopyProgress& progress = {});
    // Replaces the main file with a copy of source after checking that source is one of ours and opens
    // with the key; the previous file becomes the safety copy (or, restoring the safety copy itself, is
    // dropped together with it).
    TMaintenanceOutcome Restore(const std::filesystem::path& source, const TCopyProgress& progress = {});

private:
    TDBOrvanta& MainDb() const;
    void Log(const std::string& message) const;
    void ReloadLists(TMaintenanceOutcome& outcome);

    TServiceState& State_;
    std::mutex Busy_;
};

}  // namespace orvanta
