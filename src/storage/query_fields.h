// The typed fields of the query dataset, derived from the engine's metadata of the SELECT's columns.
#pragma once

#include <string>
#include <vector>

#include "storage/query_value.h"
#include "storage/sqlite_db.h"

namespace orvanta {

// What the engine says of one result column.
// Thread-safety: a plain value.
struct TQueryColumn {
    std::string Name;  // the result column's name
    // By the affinity rule of its declared type; for an expression, the storage class of its value in
    // the first row (NULL or no row: text).
    TColumnKind ColumnType = TColumnKind::Text;
    std::string DeclaredType;  // empty for an expression
    std::string OriginName;    // the table column it comes from, empty for an expression
    std::string TableName;
    std::string DatabaseName;  // "main" for the main file
    bool PrimaryKey = false;     // a column of the table's primary key
    bool AutoIncrement = false;  // the rowid alias: the engine gives it a value when an insert leaves it out
    bool KeyField = false;       // the primary key or a column of a unique index
    bool NotNull = false;        // declared NOT NULL
};

// Integer is 64 bits. Date and DateTime read a column of Julian day numbers (a Date drops the time of
// day); Boolean reads 1 for any value other than 0. Only the field hook gives Boolean, Date and DateTime.
enum class TFieldType { Integer, AutoIncrement, Float, Text, Blob, Boolean, Date, DateTime };

// Thread-safety: a plain value.
struct TQueryField {
    std::string Name;  // the column's name, or "Name_1", "Name_2", ... when an earlier field has it
    int Column = 0;    // 0-based position in the result
    TFieldType Type = TFieldType::Text;
    int Size = 0;           // text fields 20 unless the hook widens them: how much an editor lets one type
    bool Required = false;  // NOT NULL and not filled by the engine
    bool InKey = false;     // set by the hook: locate rows by the fields so marked instead of the detected keys
    TQueryColumn Source;
};

// A field value as the field's type reads it (a NULL stays NULL).
TQueryValue ValueForField(const TQueryValue& value, TFieldType type);

// The column kind of a declared type by the engine's affinity rule ("INT"; "CHAR", "CLOB", "TEXT";
// "BLOB"; everything else numeric, taken as float), letters compared without regard to case. The
// declared type must not be empty.
TColumnKind KindOfDeclaredType(const std::string& declaredType);

}  // namespace orvanta
