// Small helpers the editors share for their column hooks and their drop-down lists.
#pragma once

#include <QString>
#include <memory>
#include <string_view>

#include "admin/editors/lookup_list.h"
#include "storage/query_fields.h"

namespace orvanta {
class TSqliteDataBase;
}

namespace orvanta::console {

// True when the field is named name (ASCII letters without regard to case).
bool IsField(const orvanta::TQueryField& field, std::string_view name);

// A text field of size characters when it is named name.
void SizeText(orvanta::TQueryField& field, std::string_view name, int size);

// A drop-down list of (key, Name) rows read by sql.
std::unique_ptr<TLookupList> NameList(orvanta::TSqliteDataBase& database, const char* sql, const char* keyColumn);

}  // namespace orvanta::console
