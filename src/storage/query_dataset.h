// The query dataset: what a table editor of the console reads and writes the main database through.
// It opens one SELECT, derives typed fields from the engine's column metadata, hands the rows out in
// packets, and applies an editor's change log to the SELECT's source table by key, all or nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/change_log.h"
#include "storage/query_fields.h"
#include "storage/query_params.h"
#include "storage/query_value.h"

namespace orvanta {

class TSqliteDataBase;

// The editors fetch this many rows at a time.
inline constexpr int kPacketRows = 200;

// Where a packet begins: after Offset rows of the SELECT, or, when the dataset pages by key and AfterKey
// is set, after the row with that key (which stays right when rows before it come or go meanwhile).
// Thread-safety: a plain value.
struct TPacketStart {
    long long Offset = 0;
    std::optional<long long> AfterKey;
};

// Thread-safety: a plain value.
struct TPacket {
    std::vector<std::vector<TQueryValue>> Rows;  // one value per field, as the field's type reads it
    bool AtEnd = false;                          // fewer rows than asked for: nothing follows
    TPacketStart Next;                           // where the following packet begins
};

// The key the engine gave a row that was inserted under a provisional key; Key is empty when the
// dataset has no auto-increment field (the row's key is then what the editor gave it).
// Thread-safety: a plain value.
struct TInsertedKey {
    long long ProvisionalKey = 0;
    std::optional<long long> Key;
    bool operator==(const TInsertedKey&) const = default;
};

// The outcome of an apply: everything written, or nothing and the reason (the engine's message or
// the dataset's own), which the console shows.
// Thread-safety: a plain value.
struct [[nodiscard]] TApplyResult {
    bool Ok = true;
    std::string Message;
    std::vector<TInsertedKey> InsertedKeys;
    explicit operator bool() const { return Ok; }
};

// Called once per field as it is made, so that an editor can retype (Date, DateTime, Boolean), widen
// or mark key fields.
using TInitFieldHook = std::function<void(const TQueryColumn& column, TQueryField& field)>;

// Thread-safety: one thread at a time uses a dataset (the console's). It shares the database with the web
// service's threads: every read (opening, each packet) runs in its own TReadTransaction, on a reader of
// the pool when there is one, else on the database's connection under its lock; every apply runs in one
// IMMEDIATE transaction on the database's connection under its connection lock (TLockedTransaction), so
// a teacher's submission and an apply never interleave. No statement or transaction stays open between
// calls, so nothing here holds up the service's writes or the WAL checkpoints. Errors are ESQLite3
// inside; Apply turns them into its result.
class TQueryDataset {
public:
    explicit TQueryDataset(TSqliteDataBase& database);
    TQueryDataset(const TQueryDataset&) = delete;
    TQueryDataset& operator=(const TQueryDataset&) = delete;

    // Closes the dataset and takes the new text. With ParamCheck, Params is rebuilt from the text's
    // ":Name" parameters (other than OLD_...), keeping the values of names that stay; that prepares the
    // text, so an invalid one raises ESQLite3 here.
    void SetSelectSql(std::string sql);
    const std::string& SelectSql() const { return SelectSql_; }
    void SetParamCheck(bool value) { ParamCheck_ = value; }
    bool ParamCheck() const { return ParamCheck_; }
    TQueryParams& Params() { return Params_; }
    const TQueryParams& Params() const { return Params_; }
    void SetInitFieldHook(TInitFieldHook hook) { InitField_ = std::move(hook); }

    // Derives the fields (with the parameters bound) and the source table; raises ESQLite3 for a text
    // that is not one SELECT or does not prepare.
    void Open();
    void Close();
    [[nodiscard]] bool Active() const { return Active_; }

    const std::vector<TQueryField>& Fields() const { return Fields_; }
    // The field of that name (ASCII letters without regard to case), or nullptr.
    const TQueryField* FindField(std::string_view name) const;
    // The table every result column comes from, in double quotes, prefixed with the quoted database
    // name and "." when it is not "main"; empty when the columns come from several tables or
    // expressions (the dataset is then read-only).
    const std::string& SourceTableName() const { return SourceTableName_; }
    // Columns of the source table that an apply may write although the SELECT leaves them out: a secret
    // an editor sets but never reads back (a user's password hash). A change names one as it names a
    // field; the names come from the editor's code, are quoted like every column name, and a name the
    // table lacks fails the apply like any refused statement.
    void SetWriteOnlyColumns(std::vector<std::string> columns) { WriteOnlyColumns_ = std::move(columns); }
    // The write-only column of that name (ASCII letters without regard to case), or nullptr.
    const std::string* FindWriteOnlyColumn(std::string_view name) const;
    // The names of the fields that locate a row, joined with ";": those the hook marked InKey, else
    // every field whose column is a key field.
    std::string KeyFields() const;
    // True when packets follow the key (see Fetch).
    [[nodiscard]] bool PagesByKey() const { return PageKey_ >= 0; }

    // Up to `count` rows from `start`, read by a statement of their own that is finished before the
    // call returns. A SELECT that reads one table, returns its auto-increment key once and orders by
    // nothing or by that key alone (PagesByKey) is read in key order, and a start with AfterKey seeks past
    // that key, as fast at the end of the table as at its start; any other SELECT is read in its own order
    // with LIMIT and OFFSET.
    TPacket Fetch(const TPacketStart& start = {}, int count = kPacketRows);

    // Writes the log's changes in order, in one transaction on the source table: inserts name the given
    // fields, updates set the changed fields, both leave auto-increment fields out; updates and deletes
    // locate their row by KeyFields (NULL matched as NULL) and must change exactly one row. Values go in
    // as bound parameters, names only after they were checked against the fields' columns and the
    // write-only columns. On success
    // the log is cleared and the result lists the keys given to the inserted rows; on any failure
    // (refused statement, row not found, disk full, database locked) nothing is written, the log is left
    // as it was and the result says why (also written to the program log). Refused inside a transaction
    // the calling thread has open.
    TApplyResult Apply(TChangeLog& changes);

private:
    struct TPlannedStatement;
    std::vector<TPlannedStatement> PlanStatements(const TChangeLog& changes) const;
    std::vector<std::string> KeyFieldNames() const;
    std::string PacketSql(const TPacketStart& start, int count) const;
    void RequireActive() const;

    TSqliteDataBase& Database_;
    std::string SelectSql_;
    std::string FirstStatement_;  // the SELECT as one statement, without a closing ";"
    bool ParamCheck_ = true;
    TQueryParams Params_;
    TInitFieldHook InitField_;
    bool Active_ = false;
    std::vector<TQueryField> Fields_;
    std::vector<std::string> WriteOnlyColumns_;
    std::string SourceDatabase_, SourceTable_, SourceTableName_;
    int PageKey_ = -1;  // the field packets follow, -1 for LIMIT/OFFSET
    bool PageKeyDescending_ = false;
    bool ImposeKeyOrder_ = false;  // the SELECT has no ORDER BY: packets add one on the key
};

}  // namespace orvanta
