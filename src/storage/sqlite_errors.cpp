#include "storage/sqlite_errors.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <type_traits>

#include "base/private_files.h"

namespace orvanta::sqlite_detail {

ESQLite3 EngineError(sqlite3* handle, int resultCode) {
    if (!handle) {
        return ESQLite3(resultCode, std::string(), "SQLite3 Error " + std::to_string(resultCode));
    }
    std::string engineMessage = sqlite3_errmsg(handle);
    return ESQLite3(resultCode, engineMessage,
                    "SQLite3 Error " + std::to_string(resultCode) + " - " + engineMessage);
}

ESQLite3 StatementError(sqlite3* handle, const std::string& message, std::string_view sql,
                        const char* detail) {
    std::string detailText;
    if (detail) {
        detailText = detail;
    } else if (handle && sqlite3_errcode(handle) != SQLITE_OK) {
        detailText = sqlite3_errmsg(handle);
    } else {
        detailText = "No message";
    }
    return ESQLite3(message + " \"" + std::string(sql) + "\" : " + detailText);
}

std::string ExpandedPath(const std::string& path) {
    std::error_code error;
    auto expanded = std::filesystem::absolute(path, error);
    if (error) return path;
    return expanded.lexically_normal().string();
}

void CreateOwnerOnlyFile(const std::string& path, int flags) {
    if (path.empty() || path == ":memory:" || (flags & (SQLITE_OPEN_URI | SQLITE_OPEN_MEMORY | SQLITE_OPEN_READONLY)))
        return;
    if (!(flags & SQLITE_OPEN_CREATE)) return;
    // O_EXCL: an existing file is never opened here. Closing a descriptor of a file drops every POSIX
    // lock the process holds on it, so opening and closing a database that other connections of this
    // process use would leave the file unlocked for other processes, one of which could then take
    // itself for the last user and delete the write-ahead log under them.
    // An empty file is an empty database to the engine, keyed or not.
    const int fd = OpenPrivateFile(path, O_RDWR | O_CREAT | O_EXCL);
    if (fd >= 0) ::close(fd);
}

void BindParams(sqlite3* handle, sqlite3_stmt* statement, const TSqlParams& params) {
    int index = 0;
    for (const auto& param : params) {
        ++index;
        int result = std::visit(
            [&](const auto& value) -> int {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    return sqlite3_bind_null(statement, index);
                } else if constexpr (std::is_same_v<T, long long>) {
                    return sqlite3_bind_int64(statement, index, value);
                } else if constexpr (std::is_same_v<T, double>) {
                    return sqlite3_bind_double(statement, index, value);
                } else {
                    return sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()),
                                             SQLITE_TRANSIENT);
                }
            },
            param);
        if (result != SQLITE_OK) throw EngineError(handle, result);
    }
}

}  // namespace orvanta::sqlite_detail

namespace orvanta::sqlite_detail {

int RunOnce(sqlite3* handle, std::string_view sql) {
    std::string text(sql);
    sqlite3_stmt* raw = nullptr;
    int result = sqlite3_prepare_v2(handle, text.c_str(), static_cast<int>(text.size()) + 1, &raw, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(raw);
        return result;
    }
    int stepResult = raw ? sqlite3_step(raw) : SQLITE_DONE;
    int finalizeResult = sqlite3_finalize(raw);
    if (finalizeResult != SQLITE_OK) return finalizeResult;
    return (stepResult == SQLITE_ROW || stepResult == SQLITE_DONE) ? SQLITE_OK : stepResult;
}

}  // namespace orvanta::sqlite_detail
