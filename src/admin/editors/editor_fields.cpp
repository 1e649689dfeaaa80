/*
 * Field helpers the editors call from their column hooks, plus a builder for name drop-downs read
 * from the database.
 */
#include "admin/editors/editor_fields.h"

#include "base/text_helpers.h"

namespace orvanta::console {

bool IsField(const orvanta::TQueryField& field, std::string_view name) {
    return orvanta::EqualsIgnoringAsciiCase(field.Name, name);
}

// Fields with any other name are left as they are, so an editor can call this once per named field
// in its hook.
void SizeText(orvanta::TQueryField& field, std::string_view name, int size) {
    if (IsField(field, name)) {
        field.Type = orvanta::TFieldType::Text;
        field.Size = size;
    }
}

// The text column is always "Name"; only the key column varies.
std::unique_ptr<TLookupList> NameList(orvanta::TSqliteDataBase& database, const char* sql, const char* keyColumn) {
    return std::make_unique<TLookupList>(database, QString::fromUtf8(sql), QString::fromLatin1(keyColumn),
                                         QStringLiteral("Name"));
}

}  // namespace orvanta::console
