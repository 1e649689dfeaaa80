// A query result read fully into memory, and the reading rules of its getters.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/text_helpers.h"
#include "storage/sqlite_errors.h"

namespace orvanta {

using namespace sqlite_detail;

namespace {

// Chooses a column's kind from its declared type, matched whole after upper-casing: "INT" or
// "VARCHAR(20)" is Text, not Integer. Without a declared type, as for an expression, the storage
// type of the value at hand decides.
TColumnKind KindOfColumn(sqlite3_stmt* statement, int column) {
    const char* declared = sqlite3_column_decltype(statement, column);
    if (declared) {
        std::string type = UpperAscii(declared);
        if (type == "INTEGER" || type == "BOOLEAN") return TColumnKind::Integer;
        if (type == "NUMERIC" || type == "FLOAT" || type == "DOUBLE" || type == "REAL") return TColumnKind::Float;
        if (type == "BLOB") return TColumnKind::Blob;
        return TColumnKind::Text;
    }
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: return TColumnKind::Integer;
        case SQLITE_FLOAT: return TColumnKind::Float;
        case SQLITE_TEXT: return TColumnKind::Text;
        case SQLITE_BLOB: return TColumnKind::Blob;
        default: return TColumnKind::Null;
    }
}

}  // namespace

// Reads every row at construction. The text is copied so it ends in a zero byte, which lets -1
// stand for its length. Busy is not retried but thrown.
TSQLiteTable::TSQLiteTable(TSQLite3DB& db, std::string_view sql, const TSqlParams& params) {
    db.RequireConnection();
    sqlite3* handle = db.Handle();
    std::string text(sql);
    sqlite3_stmt* raw = nullptr;
    int result = sqlite3_prepare_v2(handle, text.c_str(), -1, &raw, nullptr);
    TStatementPtr statement(raw);
    if (result != SQLITE_OK) throw StatementError(handle, "Error prepare SQL statement", sql);
    if (!raw) throw StatementError(handle, "Could not prepare SQL statement", sql);
    BindParams(handle, raw, params);

    for (;;) {
        result = sqlite3_step(raw);
        if (result == SQLITE_DONE) break;
        if (result == SQLITE_BUSY) throw StatementError(handle, "Could not prepare SQL statement", sql, "SQLite is Busy");
        if (result != SQLITE_ROW) throw StatementError(handle, "Could not retrieve data", sql);
        // Names and kinds are taken once, with the first row, so a result without rows has none,
        // and an undeclared column keeps the kind of its first row's value for every row.
        if (RowCount_ == 0) {
            ColumnCount_ = sqlite3_column_count(raw);
            for (int column = 0; column < ColumnCount_; ++column) {
                const char* name = sqlite3_column_name(raw, column);
                Names_.push_back(UpperAscii(name ? name : ""));
                Kinds_.push_back(KindOfColumn(raw, column));
            }
        }
        // Cells are stored row by row, ColumnCount_ per row.
        for (int column = 0; column < ColumnCount_; ++column) {
            TCell cell;
            // A NULL value leaves the cell as constructed; only stored values set Null to false.
            // An empty blob also stays a null cell.
            if (sqlite3_column_type(raw, column) != SQLITE_NULL) {
                switch (Kinds_[column]) {
                    case TColumnKind::Integer:
                        cell.Null = false;
                        cell.Int = sqlite3_column_int64(raw, column);
                        break;
                    case TColumnKind::Float:
                        cell.Null = false;
                        cell.Real = sqlite3_column_double(raw, column);
                        break;
                    case TColumnKind::Blob: {
                        const void* bytes = sqlite3_column_blob(raw, column);
                        int length = sqlite3_column_bytes(raw, column);
                        if (bytes && length > 0) {
                            cell.Null = false;
                            cell.Bytes.assign(static_cast<const char*>(bytes), static_cast<size_t>(length));
                        }
                        break;
                    }
                    // Text columns, and columns whose kind came out Null, are kept as text.
                    default: {
                        const unsigned char* chars = sqlite3_column_text(raw, column);
                        cell.Null = false;
                        if (chars) cell.Bytes = reinterpret_cast<const char*>(chars);  // up to the first zero byte
                        break;
                    }
                }
            }
            Cells_.push_back(std::move(cell));
        }
        ++RowCount_;
    }
    Cursor_ = 0;
}

bool TSQLiteTable::MoveNext() {
    if (AtEnd()) return false;
    ++Cursor_;
    return true;
}

// Returns whether there is any row to read.
bool TSQLiteTable::Rewind() {
    Cursor_ = 0;
    return RowCount_ > 0;
}

TColumnKind TSQLiteTable::ColumnKind(int column) const {
    if (column < 0 || column >= static_cast<int>(Kinds_.size())) return TColumnKind::None;
    return Kinds_[column];
}

// Compared in upper case, so case is ignored, and with duplicate names the first wins. Names exist
// only once a row was read, hence the empty-dataset error.
int TSQLiteTable::ColumnIndex(std::string_view name) const {
    if (RowCount_ == 0) throw ESQLite3("Field " + std::string(name) + " Not found. Empty dataset");
    std::string upper = UpperAscii(name);
    for (size_t index = 0; index < Names_.size(); ++index) {
        if (Names_[index] == upper) return static_cast<int>(index);
    }
    throw ESQLite3("Field not found in dataset: " + std::string(name));
}

// With 3 columns, row 2 column 1 is cell 2*3+1 = 7.
const TSQLiteTable::TCell& TSQLiteTable::Cell(int column) const {
    if (AtEnd()) throw ESQLite3("Table is at End of File");
    if (column < 0 || column >= ColumnCount_) {
        throw ESQLite3("Column index out of range: " + std::to_string(column));
    }
    return Cells_[static_cast<size_t>(Cursor_) * ColumnCount_ + column];
}

bool TSQLiteTable::IsNull(int column) const { return Cell(column).Null; }

// NULL reads as 0. A float is truncated toward zero: 2.9 gives 2, -2.9 gives -2. A Null-kind
// column holds text, which is parsed as a number and truncated, so "12.7" gives 12; text and blob
// columns throw.
long long TSQLiteTable::ReadInteger(int column) const {
    const TCell& cell = Cell(column);
    if (cell.Null) return 0;
    switch (Kinds_[column]) {
        case TColumnKind::Integer: return cell.Int;
        case TColumnKind::Float: return static_cast<long long>(std::trunc(cell.Real));
        case TColumnKind::Null: return static_cast<long long>(std::trunc(std::strtod(cell.Bytes.c_str(), nullptr)));
        default: throw ESQLite3("Not an integer or numeric field");
    }
}

// Same rules as ReadInteger without the truncation; an integer converts to double.
double TSQLiteTable::ReadFloat(int column) const {
    const TCell& cell = Cell(column);
    if (cell.Null) return 0;
    switch (Kinds_[column]) {
        case TColumnKind::Integer: return static_cast<double>(cell.Int);
        case TColumnKind::Float: return cell.Real;
        case TColumnKind::Null: return std::strtod(cell.Bytes.c_str(), nullptr);
        default: throw ESQLite3("Not an integer or numeric field");
    }
}

// The pointer is into the table's own cells, which only the constructor fills, so it stays valid
// as long as the table.
const std::string* TSQLiteTable::ReadBlob(int column) const {
    const TCell& cell = Cell(column);
    if (cell.Null) return nullptr;
    if (Kinds_[column] != TColumnKind::Blob) throw ESQLite3("Not a Blob field");
    return &cell.Bytes;
}

std::string TSQLiteTable::ReadBlobText(int column) const {
    const std::string* bytes = ReadBlob(column);
    return bytes ? *bytes : std::string();
}

// NULL in a numeric column reads as zero in text ("0" for integers), and in text or blob columns
// as the empty string.
std::string TSQLiteTable::ReadText(int column) const {
    const TCell& cell = Cell(column);
    switch (Kinds_[column]) {
        case TColumnKind::Integer: return std::to_string(cell.Null ? 0 : cell.Int);
        case TColumnKind::Float: return FloatToText(cell.Null ? 0.0 : cell.Real);
        case TColumnKind::Blob: return ReadBlobText(column);
        default: return cell.Null ? std::string() : cell.Bytes;
    }
}

// Unlike ReadText, NULL gives the empty string for every kind.
std::string TSQLiteTable::ReadTextOrEmpty(int column) const {
    return Cell(column).Null ? std::string() : ReadText(column);
}

}  // namespace orvanta
