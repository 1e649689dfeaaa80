// How the query dataset moves values between its statements and TQueryValue (inside the storage
// layer only: it speaks the engine's types).
#pragma once

#include <sqlcipher/sqlite3.h>

#include <string>
#include <vector>

#include "storage/query_params.h"

namespace orvanta::query_detail {

// Binds one value at a 1-based position: NULL, integer, real, text, blob, a day or moment as its
// Julian day number. A bind failure raises the engine's error.
void BindValue(sqlite3* handle, sqlite3_stmt* statement, int index, const TQueryValue& value);

// Binds every parameter position of the statement from the list: a ":Name" position takes the
// parameter of that name, a "?" position the list's parameter at the same position, a "?NNN" position
// the list's parameter NNN; other names ("@x", "$x") and positions without a parameter or without a
// value stay NULL.
void BindParams(sqlite3* handle, sqlite3_stmt* statement, const TQueryParams& params);

// The column's value as the engine holds it (integer, real, text, blob or NULL).
TQueryValue ReadColumn(sqlite3_stmt* statement, int column);

// The ":Name" parameters of a prepared statement in order, each once, without the colon, leaving out
// names that begin with "OLD_" (any letter case).
void CollectParamNames(sqlite3_stmt* statement, std::vector<std::string>& names);

}  // namespace orvanta::query_detail
