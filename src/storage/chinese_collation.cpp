#include "storage/chinese_collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

#include "storage/sqlite_errors.h"

namespace orvanta {
namespace {

// The user value handed to the engine with both collations: the Chinese (PRC) locale id, kept so the
// registration says which locale the order belongs to.
const int kChineseLocaleId = 2052;

// A collator is not meant to be shared between threads; each thread clones its own from a prototype
// built once.
const icu::Collator* PrototypeCollator() {
    static const std::unique_ptr<icu::Collator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale("zh"), status));
        if (U_FAILURE(status)) collator.reset();
        return collator;
    }();
    return prototype.get();
}

icu::Collator* ThreadCollator() {
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        const icu::Collator* prototype = PrototypeCollator();
        return std::unique_ptr<icu::Collator>(prototype ? prototype->clone() : nullptr);
    }();
    return collator.get();
}

int CompareUtf8(const void* left, int leftLength, const void* right, int rightLength) {
    icu::Collator* collator = ThreadCollator();
    if (!collator) return -1;
    auto leftText = icu::UnicodeString::fromUTF8(
        icu::StringPiece(static_cast<const char*>(left), leftLength > 0 ? leftLength : 0));
    auto rightText = icu::UnicodeString::fromUTF8(
        icu::StringPiece(static_cast<const char*>(right), rightLength > 0 ? rightLength : 0));
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = collator->compare(leftText, rightText, status);
    if (U_FAILURE(status)) return -1;
    if (result == UCOL_LESS) return -1;
    return result == UCOL_GREATER ? 1 : 0;
}

int ChineseAscending(void*, int leftLength, const void* left, int rightLength, const void* right) {
    return CompareUtf8(left, leftLength, right, rightLength);
}

int ChineseDescending(void*, int leftLength, const void* left, int rightLength, const void* right) {
    return CompareUtf8(right, rightLength, left, leftLength);
}

}  // namespace

int CompareChinese(std::string_view left, std::string_view right) {
    return CompareUtf8(left.data(), static_cast<int>(left.size()), right.data(), static_cast<int>(right.size()));
}

namespace sqlite_detail {

int RegisterChineseCollations(sqlite3* handle) {
    void* userValue = const_cast<int*>(&kChineseLocaleId);
    int result = sqlite3_create_collation(handle, "chinese_asc", SQLITE_UTF8, userValue, ChineseAscending);
    if (result != SQLITE_OK) return result;
    return sqlite3_create_collation(handle, "chinese_desc", SQLITE_UTF8, userValue, ChineseDescending);
}

}  // namespace sqlite_detail
}  // namespace orvanta
