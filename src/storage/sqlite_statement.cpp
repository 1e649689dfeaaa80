// Prepared statements attached to a connection (the query dataset's access to rows and metadata).
#include "storage/sqlite_errors.h"

namespace orvanta {

using namespace sqlite_detail;

namespace {

// Step tries sqlite3_step up to kBusyAttempts times while the engine reports busy or locked,
// pausing kBusyPauseMs between tries: at most 7 pauses, about 70 ms, before the error is thrown.
// ExecuteOnce also pauses after its last busy try, so it makes up to 8 pauses.
constexpr int kBusyAttempts = 8;
constexpr int kBusyPauseMs = 10;

std::string TextOrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

// Wraps name in double quotes and doubles each quote inside it, so a"b becomes "a""b" and the
// result stands as one SQL identifier whatever it contains.
std::string QuoteIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

TSQLite3Statement::TSQLite3Statement(TSQLite3DB* db, std::string sql) : Sql_(std::move(sql)) {
    SetConnection(db);
}

// Unprepare runs the unprepare callbacks, which may throw; a destructor must not let that escape,
// so the error is dropped and the statement still detaches from its connection.
TSQLite3Statement::~TSQLite3Statement() {
    try {
        Unprepare();
    } catch (...) {
    }
    if (Db_) Db_->DetachStatement(this);
}

// A prepared handle belongs to the current connection, so a move is refused until Unprepare. The
// connection's list is kept in step: detach from the old one, attach to the new; nullptr only
// detaches.
void TSQLite3Statement::SetConnection(TSQLite3DB* db) {
    if (Prepared()) throw ESQLite3("Cannot perform this operation on an open statement");
    if (db == Db_) return;
    if (Db_) Db_->DetachStatement(this);
    Db_ = db;
    if (Db_) Db_->AttachStatement(this);
}

void TSQLite3Statement::SetSQL(std::string sql) {
    if (Prepared()) throw ESQLite3("Cannot perform this operation on an open statement");
    Sql_ = std::move(sql);
}

void TSQLite3Statement::Assign(const TSQLite3Statement& other) {
    SetConnection(other.Db_);
    SetSQL(other.Sql_);
}

// Does nothing when already prepared, and opens the connection on demand. The byte count includes
// the terminator, so the whole text is compiled. Handle_ is set only after every check passes, so
// a throw leaves the statement closed; BeforePrepare sees it closed and AfterPrepare sees it open.
void TSQLite3Statement::Prepare() {
    if (Prepared()) return;
    if (!Db_) throw ESQLite3("Missing dabatase");
    if (!Db_->Connected()) Db_->Open();
    if (BeforePrepare) BeforePrepare(*this);
    sqlite3_stmt* raw = nullptr;
    int result = sqlite3_prepare_v2(Db_->Handle(), Sql_.c_str(), static_cast<int>(Sql_.size()) + 1, &raw, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(raw);
        CheckResult(result);
    }
    if (!raw) throw ESQLite3("Empty SQL Statement");
    Handle_ = raw;
    if (AfterPrepare) AfterPrepare(*this);
}

// Handle_ is cleared before the handle is finalized, so BeforeUnprepare still sees the open
// statement and AfterUnprepare a closed one; if BeforeUnprepare throws, the handle stays open.
void TSQLite3Statement::Unprepare() {
    if (!Prepared()) return;
    if (BeforeUnprepare) BeforeUnprepare(*this);
    sqlite3_stmt* handle = Handle_;
    Handle_ = nullptr;
    sqlite3_finalize(handle);
    if (AfterUnprepare) AfterUnprepare(*this);
}

void TSQLite3Statement::RequirePrepared() const {
    if (!Prepared()) throw ESQLite3("Cannot perform this operation on a closed statement");
}

// Any code other than SQLITE_OK throws, so a caller that accepts SQLITE_ROW or SQLITE_DONE must
// filter those out first, as Step and ExecuteOnce do.
void TSQLite3Statement::CheckResult(int resultCode) const {
    if (resultCode != SQLITE_OK) throw EngineError(Db_ ? Db_->Handle() : nullptr, resultCode);
}

// Returns SQLITE_ROW while rows remain and SQLITE_DONE at the end; busy or locked is retried, and
// any other error throws at once.
int TSQLite3Statement::Step() {
    RequirePrepared();
    int result = SQLITE_OK;
    for (int attempt = 1; attempt <= kBusyAttempts; ++attempt) {
        result = sqlite3_step(Handle_);
        if (result == SQLITE_OK || result == SQLITE_ROW || result == SQLITE_DONE) return result;
        if ((result != SQLITE_BUSY && result != SQLITE_LOCKED) || attempt == kBusyAttempts) break;
        sqlite3_sleep(kBusyPauseMs);
    }
    CheckResult(result);
    return result;
}

// Runs one step and resets right away, so the statement can be executed again without a separate
// Reset; a produced row is not kept, only the code SQLITE_ROW is returned.
int TSQLite3Statement::ExecuteOnce() {
    RequirePrepared();
    int result = SQLITE_OK;
    for (int attempt = 1; attempt <= kBusyAttempts; ++attempt) {
        result = sqlite3_step(Handle_);
        if (result != SQLITE_BUSY && result != SQLITE_LOCKED) break;
        sqlite3_sleep(kBusyPauseMs);
    }
    int resetResult = sqlite3_reset(Handle_);
    // When the step reports only a generic failure, the reset's code names the actual error and
    // replaces it: a step SQLITE_ERROR with reset SQLITE_CONSTRAINT throws the constraint error.
    if ((result == SQLITE_OK || result == SQLITE_ERROR) && resetResult != SQLITE_OK) result = resetResult;
    if (result != SQLITE_OK && result != SQLITE_ROW && result != SQLITE_DONE) CheckResult(result);
    return result;
}

void TSQLite3Statement::Reset() {
    RequirePrepared();
    sqlite3_reset(Handle_);
}

// Gives a quoted name only when every column is read straight from one table of one database; an
// expression column has no source, and both it and a mix of tables give the empty string. Columns
// of users in main give "users", of users in an attached aux give "aux"."users".
std::string TSQLite3Statement::SourceTableName() const {
    RequirePrepared();
    int count = sqlite3_column_count(Handle_);
    if (count == 0) return {};
    std::string database, table;
    for (int column = 0; column < count; ++column) {
        const char* columnDatabase = sqlite3_column_database_name(Handle_, column);
        const char* columnTable = sqlite3_column_table_name(Handle_, column);
        if (!columnDatabase || !columnTable) return {};
        if (column == 0) {
            database = columnDatabase;
            table = columnTable;
        } else if (database != columnDatabase || table != columnTable) {
            return {};
        }
    }
    if (database == "main") return QuoteIdentifier(table);
    return QuoteIdentifier(database) + "." + QuoteIdentifier(table);
}

int TSQLite3Statement::ParamCount() const {
    RequirePrepared();
    return sqlite3_bind_parameter_count(Handle_);
}

// Parameter indexes start at 1; a nameless ? parameter gives the empty string.
std::string TSQLite3Statement::ParamName(int index) const {
    RequirePrepared();
    return TextOrEmpty(sqlite3_bind_parameter_name(Handle_, index));
}

int TSQLite3Statement::ColumnCount() const {
    RequirePrepared();
    return sqlite3_column_count(Handle_);
}

std::string TSQLite3Statement::ColumnName(int column) const {
    RequirePrepared();
    return TextOrEmpty(sqlite3_column_name(Handle_, column));
}

std::string TSQLite3Statement::ColumnDeclaredType(int column) const {
    RequirePrepared();
    return TextOrEmpty(sqlite3_column_decltype(Handle_, column));
}

std::string TSQLite3Statement::ColumnDatabaseName(int column) const {
    RequirePrepared();
    return TextOrEmpty(sqlite3_column_database_name(Handle_, column));
}

std::string TSQLite3Statement::ColumnTableName(int column) const {
    RequirePrepared();
    return TextOrEmpty(sqlite3_column_table_name(Handle_, column));
}

std::string TSQLite3Statement::ColumnOriginName(int column) const {
    RequirePrepared();
    return TextOrEmpty(sqlite3_column_origin_name(Handle_, column));
}

int TSQLite3Statement::ColumnType(int column) const {
    RequirePrepared();
    return sqlite3_column_type(Handle_, column);
}

int TSQLite3Statement::ColumnInt(int column) const {
    RequirePrepared();
    return sqlite3_column_int(Handle_, column);
}

long long TSQLite3Statement::ColumnInt64(int column) const {
    RequirePrepared();
    return sqlite3_column_int64(Handle_, column);
}

double TSQLite3Statement::ColumnDouble(int column) const {
    RequirePrepared();
    return sqlite3_column_double(Handle_, column);
}

std::string TSQLite3Statement::ColumnText(int column) const {
    RequirePrepared();
    return TextOrEmpty(reinterpret_cast<const char*>(sqlite3_column_text(Handle_, column)));
}

// The kind follows the storage type of the current row's value. Text and blob are copied with
// their byte count, read after the pointer, so embedded zero bytes survive. An empty blob yields a
// null pointer and so an empty Bytes of kind Blob.
TSQLite3Value TSQLite3Statement::ColumnValue(int column) const {
    RequirePrepared();
    TSQLite3Value value;
    switch (sqlite3_column_type(Handle_, column)) {
        case SQLITE_INTEGER:
            value.Kind = TColumnKind::Integer;
            value.Int = sqlite3_column_int64(Handle_, column);
            break;
        case SQLITE_FLOAT:
            value.Kind = TColumnKind::Float;
            value.Real = sqlite3_column_double(Handle_, column);
            break;
        case SQLITE_TEXT: {
            value.Kind = TColumnKind::Text;
            const unsigned char* text = sqlite3_column_text(Handle_, column);
            int length = sqlite3_column_bytes(Handle_, column);
            if (text) value.Bytes.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
            break;
        }
        case SQLITE_BLOB: {
            value.Kind = TColumnKind::Blob;
            const void* bytes = sqlite3_column_blob(Handle_, column);
            int length = sqlite3_column_bytes(Handle_, column);
            if (bytes) value.Bytes.assign(static_cast<const char*>(bytes), static_cast<size_t>(length));
            break;
        }
        default:
            value.Kind = TColumnKind::Null;
            break;
    }
    return value;
}

void TSQLite3Statement::BindNull(int index) {
    RequirePrepared();
    CheckResult(sqlite3_bind_null(Handle_, index));
}

void TSQLite3Statement::BindInt64(int index, long long value) {
    RequirePrepared();
    CheckResult(sqlite3_bind_int64(Handle_, index, value));
}

void TSQLite3Statement::BindDouble(int index, double value) {
    RequirePrepared();
    CheckResult(sqlite3_bind_double(Handle_, index, value));
}

void TSQLite3Statement::BindText(int index, std::string_view value) {
    RequirePrepared();
    // SQLITE_TRANSIENT makes the engine copy the bytes, so the view may end right after the call.
    CheckResult(sqlite3_bind_text(Handle_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
}

void TSQLite3Statement::BindBlob(int index, std::string_view bytes) {
    RequirePrepared();
    CheckResult(sqlite3_bind_blob(Handle_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
}

}  // namespace orvanta
