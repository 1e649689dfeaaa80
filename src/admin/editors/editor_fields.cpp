#include "admin/editors/editor_fields.h"

#include <algorithm>

namespace orvanta::console {

bool IsField(const orvanta::TQueryField& field, std::string_view name) {
    return std::equal(field.Name.begin(), field.Name.end(), name.begin(), name.end(), [](char a, char b) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    });
}

void SizeText(orvanta::TQueryField& field, std::string_view name, int size) {
    if (IsField(field, name)) {
        field.Type = orvanta::TFieldType::Text;
        field.Size = size;
    }
}

std::unique_ptr<TLookupList> NameList(orvanta::TSqliteDataBase& database, const char* sql, const char* keyColumn) {
    return std::make_unique<TLookupList>(database, QString::fromUtf8(sql), QString::fromLatin1(keyColumn),
                                         QStringLiteral("Name"));
}

}  // namespace orvanta::console
