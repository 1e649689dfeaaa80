// Field types of the query dataset and how a field reads a value.
#include "storage/query_fields.h"

#include "base/text_helpers.h"

namespace orvanta {

// The order of the checks settles names that match several rules: "BIGINT" and "INTEXT" give
// Integer because INT is tested first, "VARCHAR(20)" gives Text, and "DECIMAL(10,2)" or "REAL"
// fall through to Float.
TColumnKind KindOfDeclaredType(const std::string& declaredType) {
    const std::string type = UpperAscii(declaredType);
    const auto has = [&](const char* part) { return type.find(part) != std::string::npos; };
    if (has("INT")) return TColumnKind::Integer;
    if (has("CHAR") || has("CLOB") || has("TEXT")) return TColumnKind::Text;
    if (has("BLOB")) return TColumnKind::Blob;
    return TColumnKind::Float;  // "REAL", "FLOA", "DOUB" and numeric affinity alike
}

// Reshapes a fetched cell into the form its field type reads. For example, Boolean turns 5 into 1,
// Date keeps only the day's midnight, and Blob keeps the bytes of a text or blob but turns a
// number into its text, so 42 becomes the bytes "42".
TQueryValue ValueForField(const TQueryValue& value, TFieldType type) {
    if (value.IsNull()) return value;
    switch (type) {
        case TFieldType::Integer:
        case TFieldType::AutoIncrement: return TQueryValue::Integer(value.AsInteger());
        case TFieldType::Boolean: return TQueryValue::Integer(value.AsInteger() != 0 ? 1 : 0);
        case TFieldType::Float: return TQueryValue::Real(value.AsDouble());
        case TFieldType::Text: return TQueryValue::Text(value.AsText());
        case TFieldType::Blob:
            return TQueryValue::Blob(value.Kind() == TValueKind::Text || value.Kind() == TValueKind::Blob
                                         ? value.Bytes()
                                         : value.AsText());
        case TFieldType::Date: return TQueryValue::Date(value.AsDate());
        case TFieldType::DateTime: return TQueryValue::Julian(value.AsJulian());
    }
    return value;
}

}  // namespace orvanta
