// Opening the query dataset (its fields, source table and way of paging) and fetching packets.
#include "storage/query_dataset.h"

#include <algorithm>
#include <map>

#include "base/text_helpers.h"
#include "storage/database_base.h"
#include "storage/query_binding.h"
#include "storage/read_transaction.h"
#include "storage/select_shape.h"
#include "storage/sqlite_errors.h"

namespace orvanta {

using namespace sqlite_detail;

namespace {

// The Size given to every text field whatever its declared length, so a VARCHAR(200) column still
// gets 20.
constexpr int kTextFieldSize = 20;

// What the schema says of the keys of one table.
struct TTableKeys {
    // Number of columns whose table_info pk is above 0. A value above 1 means a composite key.
    int PrimaryKeyColumns = 0;
    bool PrimaryKeyIndex = false;  // the primary key has an index of its own: it is no rowid alias
    std::vector<std::vector<std::string>> UniqueIndexes;
};

// "main" gets no prefix, so SQL for the main schema reads as if unqualified. Another schema such
// as "temp" gets its quoted name and a dot.
std::string SchemaPrefix(const std::string& database) {
    return database == "main" ? std::string() : QuoteIdentifier(database) + ".";
}

// The table's primary key and unique indexes (partial ones do not make a key: they leave rows out).
TTableKeys ReadTableKeys(TSQLite3DB& connection, const std::string& database, const std::string& table) {
    TTableKeys keys;
    const std::string prefix = "PRAGMA " + SchemaPrefix(database);
    auto columns = connection.Query(prefix + "\"table_info\"(" + QuoteIdentifier(table) + ")");
    for (; !columns->AtEnd(); columns->MoveNext())
        if (columns->Integer("pk") > 0) ++keys.PrimaryKeyColumns;
    auto indexes = connection.Query(prefix + "\"index_list\"(" + QuoteIdentifier(table) + ")");
    for (; !indexes->AtEnd(); indexes->MoveNext()) {
        // Non-unique and partial indexes are skipped, because neither guarantees that one row
        // matches a value.
        if (indexes->Integer("unique") != 1) continue;
        if (indexes->Integer("partial") != 0) continue;
        // Origin "pk" marks an index built for the primary key, which a rowid alias never has.
        // SetKeyFlags relies on this.
        if (indexes->Text("origin") == "pk") keys.PrimaryKeyIndex = true;
        // Each member of a multi-column unique index is recorded, so SetKeyFlags later marks every
        // one of them as a KeyField.
        auto members = connection.Query(prefix + "\"index_info\"(" + QuoteIdentifier(indexes->Text("name")) + ")");
        std::vector<std::string> names;
        for (; !members->AtEnd(); members->MoveNext()) names.push_back(members->Text("name"));
        keys.UniqueIndexes.push_back(std::move(names));
    }
    return keys;
}

void SetKeyFlags(sqlite3* handle, const TTableKeys& keys, TQueryColumn& column) {
    const char* declared = nullptr;
    const char* collation = nullptr;
    int notNull = 0, primaryKey = 0, autoIncrement = 0;
    // When the engine cannot describe the column, its key flags keep their defaults.
    if (sqlite3_table_column_metadata(handle, column.DatabaseName.c_str(), column.TableName.c_str(),
                                      column.OriginName.c_str(), &declared, &collation, &notNull, &primaryKey,
                                      &autoIncrement) != SQLITE_OK)
        return;
    column.NotNull = notNull != 0;
    column.PrimaryKey = primaryKey != 0;
    // An INTEGER PRIMARY KEY of a rowid table is the rowid itself, which the engine fills in whether or
    // not AUTOINCREMENT is declared; "INTEGER PRIMARY KEY DESC" and WITHOUT ROWID tables index their key
    // instead, and so does any other primary key.
    column.AutoIncrement = column.PrimaryKey &&
                           (autoIncrement != 0 || (keys.PrimaryKeyColumns == 1 && !keys.PrimaryKeyIndex &&
                                                   EqualsIgnoringAsciiCase(declared ? declared : "", "INTEGER")));
    column.KeyField = column.PrimaryKey;
    // A column is a KeyField when it is in the primary key or in any full unique index.
    for (const auto& index : keys.UniqueIndexes)
        if (std::find(index.begin(), index.end(), column.OriginName) != index.end()) column.KeyField = true;
}

// Reads the storage class of the first row's value for a column with no declared type.
TColumnKind KindOfStorageClass(int storageClass) {
    switch (storageClass) {
        case SQLITE_INTEGER: return TColumnKind::Integer;
        case SQLITE_FLOAT: return TColumnKind::Float;
        case SQLITE_BLOB: return TColumnKind::Blob;
        default: return TColumnKind::Text;  // text, and NULL
    }
}

// The text of the first statement, without what follows it and without its closing ";".
std::string FirstStatementText(const std::string& sql, const char* tail) {
    // A null tail means the whole text is one statement. Trailing control characters, spaces and
    // ";" are stripped in any mix, so "select 1; ;" becomes "select 1".
    size_t end = tail ? static_cast<size_t>(tail - sql.c_str()) : sql.size();
    while (end > 0 && (static_cast<unsigned char>(sql[end - 1]) <= ' ' || sql[end - 1] == ';')) --end;
    return sql.substr(0, end);
}

// The step of a read; a busy or locked engine is an error like any other (the read transaction has
// waited for the busy time-out already).
[[nodiscard]] bool StepRow(sqlite3* handle, sqlite3_stmt* statement) {
    // Anything other than a row or the end of rows is thrown as an engine error.
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    throw EngineError(handle, result);
}

TStatementPtr PrepareOne(sqlite3* handle, const std::string& sql, const char** tail = nullptr) {
    sqlite3_stmt* raw = nullptr;
    // The length includes the terminating NUL. Text that is only whitespace or comments prepares
    // without error to a null statement, which the second check reports as empty.
    const int result = sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()) + 1, &raw, tail);
    TStatementPtr statement(raw);
    if (result != SQLITE_OK) throw EngineError(handle, result);
    if (!raw) throw ESQLite3("Empty SQL Statement");
    return statement;
}

}  // namespace

TQueryDataset::TQueryDataset(TSqliteDataBase& database) : Database_(database) {}

// Closes first, since fields and paging belong to the old text. With ParamCheck_ off, Params_ stay
// as they were. A prepare error throws after SelectSql_ is set but before Params_ change.
void TQueryDataset::SetSelectSql(std::string sql) {
    Close();
    SelectSql_ = std::move(sql);
    if (!ParamCheck_) return;
    std::vector<std::string> names;
    // Blank text yields no names, so every parameter is dropped.
    if (!Trim(SelectSql_).empty()) {
        TReadTransaction read(Database_);
        TStatementPtr statement = PrepareOne(read.Connection().Handle(), SelectSql_);
        query_detail::CollectParamNames(statement.get(), names);
    }
    TQueryParams kept = std::move(Params_);
    Params_.Clear();
    // Rebuilds the list in the new statement's order, keeping values of names that survive. For
    // example, old A=1, B=2 with new text using :B and :C gives B=2 and C with no value.
    for (std::string& name : names) {
        const TQueryParam* old = kept.Find(name);
        Params_.Add(std::move(name), old ? old->Value : std::nullopt);
    }
}

void TQueryDataset::RequireActive() const {
    if (!Active_) throw ESQLite3("Cannot perform this operation on a closed dataset");
}

// Clears only what Open derives. SelectSql_ and Params_ stay, so Open can run again.
void TQueryDataset::Close() {
    Active_ = false;
    Fields_.clear();
    FirstStatement_.clear();
    SourceDatabase_.clear();
    SourceTable_.clear();
    SourceTableName_.clear();
    PageKey_ = -1;
    PageKeyDescending_ = false;
    ImposeKeyOrder_ = false;
}

void TQueryDataset::Open() {
    // Opening an active dataset does nothing. Parameter values still apply later, because Fetch
    // binds Params_ on every call.
    if (Active_) return;
    Close();
    if (Trim(SelectSql_).empty()) throw ESQLite3("Empty SQL Statement");
    TReadTransaction read(Database_);
    TSQLite3DB& connection = read.Connection();
    sqlite3* handle = connection.Handle();

    const char* tail = nullptr;
    TStatementPtr statement = PrepareOne(handle, SelectSql_, &tail);
    const std::string firstStatement = FirstStatementText(SelectSql_, tail);
    const TSelectShape shape = AnalyzeSelect(firstStatement);
    // Three tests must all pass: the text's shape is a SELECT, the engine finds it read-only, and
    // it yields at least one column.
    if (!shape.IsSelect || !sqlite3_stmt_readonly(statement.get()) || sqlite3_column_count(statement.get()) == 0)
        throw ESQLite3("Cannot open a statement that is not a SELECT");
    // Trailing whitespace or comments prepare to no statement and are allowed. Any further
    // statement is rejected.
    if (tail && *tail) {
        sqlite3_stmt* rest = nullptr;
        sqlite3_prepare_v2(handle, tail, -1, &rest, nullptr);
        TStatementPtr restPtr(rest);
        if (rest) throw ESQLite3("Cannot open more than one statement");
    }
    // Parameters are bound before the first row may be stepped below.
    query_detail::BindParams(handle, statement.get(), Params_);

    const int count = sqlite3_column_count(statement.get());
    // Caches the key schema of each (schema, table) pair, so a table with many columns is read
    // once.
    std::map<std::pair<std::string, std::string>, TTableKeys> tableKeys;
    // Stepped at most once, and only for a column with no declared type, such as count(*). A step
    // error counts as no row, and such a column then becomes Text.
    std::optional<bool> firstRow;  // stepped only when an expression column needs it
    std::vector<TQueryField> fields;
    for (int i = 0; i < count; ++i) {
        TQueryColumn column;
        const auto text = [](const char* value) { return std::string(value ? value : ""); };
        column.Name = text(sqlite3_column_name(statement.get(), i));
        column.DeclaredType = text(sqlite3_column_decltype(statement.get(), i));
        column.DatabaseName = text(sqlite3_column_database_name(statement.get(), i));
        column.TableName = text(sqlite3_column_table_name(statement.get(), i));
        column.OriginName = text(sqlite3_column_origin_name(statement.get(), i));
        if (!column.DeclaredType.empty()) {
            column.ColumnType = KindOfDeclaredType(column.DeclaredType);
        } else {
            if (!firstRow) {
                try {
                    firstRow = StepRow(handle, statement.get());
                } catch (const ESQLite3&) {
                    firstRow = false;
                }
            }
            column.ColumnType = *firstRow ? KindOfStorageClass(sqlite3_column_type(statement.get(), i))
                                          : TColumnKind::Text;
        }
        // Only a column taken straight from a table column gets key flags. Expressions keep the
        // defaults.
        if (!column.TableName.empty() && !column.OriginName.empty()) {
            const auto table = std::make_pair(column.DatabaseName, column.TableName);
            auto found = tableKeys.find(table);
            if (found == tableKeys.end())
                found = tableKeys.emplace(table, ReadTableKeys(connection, column.DatabaseName, column.TableName)).first;
            SetKeyFlags(handle, found->second, column);
        }

        TQueryField field;
        field.Name = column.Name;
        // Duplicate names get the lowest free numeric suffix, compared case-insensitively. For
        // example, "Name, name, Name" becomes Name, name_1, Name_2.
        for (int suffix = 1; std::any_of(fields.begin(), fields.end(), [&](const TQueryField& other) {
                 return EqualsIgnoringAsciiCase(other.Name, field.Name);
             });
             ++suffix)
            field.Name = column.Name + "_" + std::to_string(suffix);
        field.Column = i;
        switch (column.ColumnType) {
            case TColumnKind::Integer:
                field.Type = column.AutoIncrement ? TFieldType::AutoIncrement : TFieldType::Integer;
                break;
            case TColumnKind::Float: field.Type = TFieldType::Float; break;
            case TColumnKind::Blob: field.Type = TFieldType::Blob; break;
            default:
                field.Type = TFieldType::Text;
                field.Size = kTextFieldSize;
                break;
        }
        // A NOT NULL column that the engine fills by itself is not required of the writer.
        field.Required = column.NotNull && !column.AutoIncrement;
        field.Source = column;
        // The hook runs after the defaults are set and may change any of them, including the type
        // that Fetch converts to.
        if (InitField_) InitField_(field.Source, field);
        fields.push_back(std::move(field));
    }
    // The statement is finalized before the read transaction commits.
    statement.reset();
    read.Commit();

    Fields_ = std::move(fields);
    FirstStatement_ = firstStatement;
    // One table for every column, or none: the same rule as TSQLite3Statement::SourceTableName.
    if (!shape.Compound) {
        bool oneTable = true;
        for (const TQueryField& field : Fields_) {
            const TQueryColumn& column = field.Source;
            if (column.TableName.empty() ||
                (field.Column > 0 && (column.TableName != Fields_.front().Source.TableName ||
                                      column.DatabaseName != Fields_.front().Source.DatabaseName)))
                oneTable = false;
        }
        if (oneTable) {
            SourceDatabase_ = Fields_.front().Source.DatabaseName;
            SourceTable_ = Fields_.front().Source.TableName;
            SourceTableName_ = SchemaPrefix(SourceDatabase_) + QuoteIdentifier(SourceTable_);
        }
    }
    Active_ = true;

    // Paging by key: one table read, one result column that is its auto-increment key (unique, never
    // NULL, an integer), no LIMIT of the SELECT's own, and either no ORDER BY or one on just that key.
    if (SourceTable_.empty() || shape.HasLimit || shape.SingleTable.empty()) return;
    if (!EqualsIgnoringAsciiCase(shape.SingleTable.back(), SourceTable_)) return;
    if (shape.SingleTable.size() == 2 && !EqualsIgnoringAsciiCase(shape.SingleTable.front(), SourceDatabase_)) return;
    const auto isAutoKey = [](const TQueryField& field) { return field.Source.AutoIncrement; };
    // Exactly one auto-increment field is required. Selecting the key twice gives two, and paging
    // then stays by offset.
    if (std::count_if(Fields_.begin(), Fields_.end(), isAutoKey) != 1) return;
    const TQueryField* key = &*std::find_if(Fields_.begin(), Fields_.end(), isAutoKey);
    const auto namedLike = [&](const std::string& name) {
        return std::count_if(Fields_.begin(), Fields_.end(), [&](const TQueryField& field) {
            return EqualsIgnoringAsciiCase(field.Source.Name, name);
        });
    };
    // The key's result name must be unique, so the outer WHERE in PacketSql can name just that
    // column.
    if (namedLike(key->Source.Name) != 1) return;
    if (shape.OrderBy.empty()) {
        // Without an ORDER BY, PacketSql adds an ascending order on the key, so seeking past the
        // last key skips no rows.
        ImposeKeyOrder_ = true;
    } else {
        const TOrderTerm& term = shape.OrderBy.front();
        // The one plain term may name the key by its result name. It may also use the table column
        // name when no result column carries that name: "select MarkID as Id from Mark order by
        // MarkID" qualifies.
        if (shape.OrderBy.size() != 1 || !term.Plain) return;
        const std::string& named = term.Name.back();
        const bool byKey = EqualsIgnoringAsciiCase(named, key->Source.Name) ||
                           (EqualsIgnoringAsciiCase(named, key->Source.OriginName) && namedLike(named) == 0);
        if (!byKey) return;
        // A qualifier must be the table itself or its alias.
        if (term.Name.size() >= 2) {
            const std::string& qualifier = term.Name[term.Name.size() - 2];
            if (!EqualsIgnoringAsciiCase(qualifier, SourceTable_) && !EqualsIgnoringAsciiCase(qualifier, shape.Alias))
                return;
        }
        PageKeyDescending_ = term.Descending;
    }
    // PageKey_ is an index into Fields_, and -1 means paging by offset.
    PageKey_ = static_cast<int>(key - Fields_.data());
}

const TQueryField* TQueryDataset::FindField(std::string_view name) const {
    for (const TQueryField& field : Fields_)
        if (EqualsIgnoringAsciiCase(field.Name, name)) return &field;
    return nullptr;
}

const std::string* TQueryDataset::FindWriteOnlyColumn(std::string_view name) const {
    for (const std::string& column : WriteOnlyColumns_)
        if (EqualsIgnoringAsciiCase(column, name)) return &column;
    return nullptr;
}

// InKey flags set on the fields take precedence. Only when none is set do the schema's KeyField
// flags decide.
std::vector<std::string> TQueryDataset::KeyFieldNames() const {
    std::vector<std::string> names;
    for (const TQueryField& field : Fields_)
        if (field.InKey) names.push_back(field.Name);
    if (!names.empty()) return names;
    for (const TQueryField& field : Fields_)
        if (field.Source.KeyField) names.push_back(field.Name);
    return names;
}

std::string TQueryDataset::KeyFields() const {
    std::string joined;
    // Names are joined with ";", for example "MarkID;Name".
    for (const std::string& name : KeyFieldNames()) joined += (joined.empty() ? "" : ";") + name;
    return joined;
}

std::string TQueryDataset::PacketSql(const TPacketStart& start, int count) const {
    // The SELECT runs unchanged inside; the engine keeps its order and, for a single table, flattens the
    // wrapper so that a seek on the key reads only the packet's rows. The line break ends a closing
    // "--" comment of the SELECT.
    std::string sql = "select * from (\n" + FirstStatement_ + "\n)";
    const bool seek = PagesByKey() && start.AfterKey.has_value();
    if (PagesByKey()) {
        const std::string key = QuoteIdentifier(Fields_[static_cast<size_t>(PageKey_)].Source.Name);
        // For example, AfterKey 120 ascending and count 50 add a where clause keeping keys above
        // 120, then limit 50 with no offset.
        if (seek) sql += " where " + key + (PageKeyDescending_ ? " < " : " > ") + std::to_string(*start.AfterKey);
        if (ImposeKeyOrder_) sql += " order by " + key;
    }
    sql += " limit " + std::to_string(count);
    // The offset is used only when not seeking, such as for the first packet or after a key that
    // was not an integer.
    if (!seek && start.Offset > 0) sql += " offset " + std::to_string(start.Offset);
    return sql;
}

TPacket TQueryDataset::Fetch(const TPacketStart& start, int count) {
    RequireActive();
    // A count below 1 becomes 1, so every fetch asks for at least one row.
    count = std::max(count, 1);
    TPacket packet;
    {
        TReadTransaction read(Database_);
        sqlite3* handle = read.Connection().Handle();
        TStatementPtr statement = PrepareOne(handle, PacketSql(start, count));
        query_detail::BindParams(handle, statement.get(), Params_);
        while (StepRow(handle, statement.get())) {
            std::vector<TQueryValue> row;
            row.reserve(Fields_.size());
            for (const TQueryField& field : Fields_)
                row.push_back(ValueForField(query_detail::ReadColumn(statement.get(), field.Column), field.Type));
            packet.Rows.push_back(std::move(row));
        }
        statement.reset();
        read.Commit();
    }
    const auto rows = static_cast<long long>(packet.Rows.size());
    // AtEnd is set only when fewer rows than asked came back. A full packet that happens to end
    // the result leaves AtEnd false, and the next fetch returns zero rows with AtEnd true.
    packet.AtEnd = rows < count;
    // Offset always advances by the rows read, so it stays correct if the next packet falls back
    // to offset paging.
    packet.Next.Offset = start.Offset + rows;
    // An empty packet keeps the previous key, so fetching again asks for the same rows.
    if (PagesByKey()) packet.Next.AfterKey = start.AfterKey;
    if (PagesByKey() && rows > 0) {
        // Rows come in key order, so the last row holds the key to seek past next.
        const TQueryValue& key = packet.Rows.back()[static_cast<size_t>(PageKey_)];
        // A key that is not a number (a hook's retyping, a NULL from an outer join) leaves the next
        // packet to the offset.
        if (key.Kind() == TValueKind::Integer) {
            packet.Next.AfterKey = key.AsInteger();
        } else {
            packet.Next.AfterKey.reset();
        }
    }
    return packet;
}

}  // namespace orvanta
