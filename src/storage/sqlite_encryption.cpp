// Turning a plain database file into one encrypted with the page key. The engine's rekey does nothing
// on a plain file, so the content is exported into a new keyed file that then takes the old one's place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/durable_files.h"
#include "storage/sqlite_errors.h"

namespace orvanta::sqlite_detail {
namespace {

namespace fs = std::filesystem;

const char kExportSchema[] = "orvanta_encrypted";

// Closes the plain handle on every way out.
struct TPlainConnection {
    sqlite3* Handle = nullptr;
    ~TPlainConnection() {
        if (Handle) sqlite3_close_v2(Handle);
    }
    void Check(int result) const {
        if (result != SQLITE_OK) throw EngineError(Handle, result);
    }
};

std::string QueryFirstText(sqlite3* handle, const char* sql, int& result) {
    sqlite3_stmt* raw = nullptr;
    result = sqlite3_prepare_v2(handle, sql, -1, &raw, nullptr);
    TStatementPtr statement(raw);
    if (result != SQLITE_OK) return {};
    int step = sqlite3_step(raw);
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        result = step;
        return {};
    }
    result = SQLITE_OK;
    if (step != SQLITE_ROW) return {};
    const unsigned char* text = sqlite3_column_text(raw, 0);
    return text ? reinterpret_cast<const char*>(text) : "";
}

void ExecuteWithParams(sqlite3* handle, const std::string& sql, const TSqlParams& params) {
    sqlite3_stmt* raw = nullptr;
    int result = sqlite3_prepare_v2(handle, sql.c_str(), -1, &raw, nullptr);
    TStatementPtr statement(raw);
    if (result != SQLITE_OK) throw EngineError(handle, result);
    BindParams(handle, raw, params);
    result = sqlite3_step(raw);
    if (result != SQLITE_ROW && result != SQLITE_DONE) throw EngineError(handle, result);
}

bool HasPlainHeader(const fs::path& file) {
    static const char kPlainHeader[16] = "SQLite format 3";  // with its terminating zero: 16 bytes
    char header[16] = {};
    std::ifstream in(file, std::ios::binary);
    in.read(header, sizeof header);
    return in.gcount() == sizeof header && std::memcmp(header, kPlainHeader, sizeof header) == 0;
}

void RemoveQuietly(const fs::path& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

// Gives the encrypted file the plain file's mode (an operator's choice stays; a file the program made
// stays the program's user's alone) and puts its content on the disk before it takes the plain file's
// place. False when any step failed.
bool SealForRename(const fs::path& encrypted, const fs::path& original) {
    struct stat info {};
    if (::stat(original.c_str(), &info) != 0) return false;
    const int fd = ::open(encrypted.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool sealed = ::fchmod(fd, info.st_mode & 07777) == 0 && ::fsync(fd) == 0;
    return ::close(fd) == 0 && sealed;
}

}  // namespace

std::string EncryptPlainFile(const std::string& path, int flags, const std::string& vfs, int busyTimeout,
                             const std::string& key) {
    const fs::path original(path);
    const fs::path encrypted(path + ".encrypting");
    std::string journalMode;
    {
        TPlainConnection plain;
        int result = sqlite3_open_v2(path.c_str(), &plain.Handle, flags, vfs.empty() ? nullptr : vfs.c_str());
        plain.Check(result);
        if (busyTimeout != 0) plain.Check(sqlite3_busy_timeout(plain.Handle, busyTimeout));
        // Reading the schema without a key fails for an encrypted file or a file that is no database.
        QueryFirstText(plain.Handle, "SELECT count(*) FROM sqlite_master;", result);
        plain.Check(result);
        journalMode = QueryFirstText(plain.Handle, "PRAGMA journal_mode;", result);
        plain.Check(result);

        RemoveQuietly(encrypted);
        RemoveQuietly(encrypted.string() + "-journal");
        CreateOwnerOnlyFile(encrypted.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        try {
            ExecuteWithParams(plain.Handle, std::string("ATTACH DATABASE ?1 AS ") + kExportSchema + " KEY ?2;",
                              {encrypted.string(), key});
            ExecuteWithParams(plain.Handle, std::string("SELECT sqlcipher_export('") + kExportSchema + "');", {});
            ExecuteWithParams(plain.Handle, std::string("DETACH DATABASE ") + kExportSchema + ";", {});
        } catch (...) {
            sqlite3_close_v2(plain.Handle);
            plain.Handle = nullptr;
            RemoveQuietly(encrypted);
            throw;
        }
        result = sqlite3_close(plain.Handle);
        plain.Handle = result == SQLITE_OK ? nullptr : plain.Handle;
        plain.Check(result);
    }

    if (!fs::exists(encrypted) || HasPlainHeader(encrypted)) {
        RemoveQuietly(encrypted);
        throw ESQLite3("Could not encrypt database file " + ExpandedPath(path));
    }
    if (!SealForRename(encrypted, original)) {
        RemoveQuietly(encrypted);
        throw EFileError("Cannot create file " + ExpandedPath(path));
    }
    // The old file's journal files belong to the plain content; none may be applied to the new file.
    RemoveQuietly(path + "-wal");
    RemoveQuietly(path + "-shm");
    RemoveQuietly(path + "-journal");
    // Synced with its folder: once this returns, a power cut cannot bring the plain file back.
    try {
        RenameDurably(encrypted, original);
    } catch (const fs::filesystem_error&) {
        RemoveQuietly(encrypted);
        throw EFileError("Cannot create file " + ExpandedPath(path));
    }
    return journalMode;
}

}  // namespace orvanta::sqlite_detail
