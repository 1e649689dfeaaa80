// Online copy of the main schema into another file.
#include "storage/sqlite_errors.h"

namespace orvanta {

using namespace sqlite_detail;

int TSQLite3DB::BackupTo(const std::string& destPath,
                         const std::function<void(long long total, long long remaining)>& progress,
                         int pauseMs, int pagesPerStep) {
    RequireConnection();
    // A copy holds what the database holds: it is made for the program's user alone.
    CreateOwnerOnlyFile(destPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3* destination = nullptr;
    int result = sqlite3_open(destPath.c_str(), &destination);
    struct TCloser {
        sqlite3*& Handle;
        ~TCloser() { sqlite3_close_v2(Handle); }
    } closer{destination};
    if (result != SQLITE_OK) return result;

    // The copied pages are written in the destination's own encryption, so the destination gets this
    // connection's key first; a plain source gives a plain copy.
    if (!Password_.empty()) {
        result = sqlite3_key(destination, Password_.data(), static_cast<int>(Password_.size()));
        if (result != SQLITE_OK) throw EngineError(destination, result);
    }

    int lastStep = SQLITE_ERROR;
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", Handle_, "main");
    if (!backup) {
        int code = sqlite3_errcode(destination);
        return code != SQLITE_OK ? code : SQLITE_ERROR;
    }
    for (;;) {
        lastStep = sqlite3_backup_step(backup, pagesPerStep);
        if (progress) {
            progress(static_cast<long long>(sqlite3_backup_pagecount(backup)),
                     static_cast<long long>(sqlite3_backup_remaining(backup)));
        }
        if (lastStep != SQLITE_OK && lastStep != SQLITE_BUSY && lastStep != SQLITE_LOCKED) break;
        sqlite3_sleep(pauseMs);
    }
    sqlite3_backup_finish(backup);
    int code = sqlite3_errcode(destination);
    if (code != SQLITE_OK) throw EngineError(destination, code);
    return lastStep;
}

}  // namespace orvanta
