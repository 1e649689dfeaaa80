/*
 * Validates and normalizes text that clients send for their accounts. It walks UTF-8 with ICU's
 * U8_NEXT and classifies each code point by ICU's character properties. ForEachCodePoint is the
 * shared walker: counting, user-name checks and control-character checks are each a visitor over
 * it, so malformed UTF-8 ends all of them the same way. User names are compared through
 * UserNameKey, which IsReservedUserName also applies to the reserved words.
 */
#include "base/user_text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <functional>
#include <regex>

#include "base/text_helpers.h"

namespace orvanta {

namespace {

// Calls visit for each code point; false (and stops) at the first malformed sequence or when visit
// answers false.
bool ForEachCodePoint(std::string_view text, const std::function<bool(UChar32)>& visit) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT sets c negative for a malformed sequence, and the walk then ends with false,
        // just as it does when the visitor refuses.
        if (c < 0 || !visit(c)) return false;
    }
    return true;
}

bool IsUserNameCharacter(UChar32 c) {
    // These three are tested first because they are not letters, digits or ideographs, so the
    // checks below would refuse them.
    if (c == '.' || c == '_' || c == '-') return true;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    if (U_FAILURE(status)) return false;
    // Digits of the Common script are those that read as 0 to 9 (ASCII, full-width); others may not.
    if (u_isdigit(c)) return script == USCRIPT_COMMON;
    if (u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC)) return script == USCRIPT_HAN;
    return u_isalpha(c) && script == USCRIPT_LATIN;
}

}  // namespace

std::optional<std::size_t> CodePointCount(std::string_view text) {
    std::size_t count = 0;
    // The visitor always answers true, so a failed walk here can only mean malformed UTF-8.
    if (!ForEachCodePoint(text, [&](UChar32) {
            ++count;
            return true;
        }))
        return std::nullopt;
    return count;
}

bool IsUserNameText(std::string_view name) {
    std::size_t count = 0;
    const bool allowed = ForEachCodePoint(name, [&](UChar32 c) {
        ++count;
        // The 21st code point makes the visitor refuse, so a long name is not scanned to its end.
        // An empty name passes the walk with count 0 and then fails the minimum of 2.
        return count <= kMaxUserNameLength && IsUserNameCharacter(c);
    });
    return allowed && count >= kMinUserNameLength;
}

std::string UserNameKey(std::string_view name) {
    // Malformed UTF-8 is returned unchanged, so it matches only identical bytes.
    if (!CodePointCount(name)) return std::string(name);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* folding = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_FAILURE(status) || !folding) return LowerAscii(name);
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    const icu::UnicodeString folded = folding->normalize(source, status);
    if (U_FAILURE(status)) return LowerAscii(name);
    std::string key;
    folded.toUTF8String(key);
    return key;
}

bool IsReservedUserName(std::string_view name) {
    // Each reserved word goes through the same key as the name, so a word listed in any case or
    // width still matches. One-character words are skipped.
    const std::string key = UserNameKey(name);
    for (const std::string& word : ReservedWords)
        if (word.size() > 1 && key == UserNameKey(word)) return true;
    return false;
}

bool HasControlCharacters(std::string_view text, bool allowLineBreaks) {
    // A control character makes the visitor refuse, and the negation turns that into true.
    // Malformed UTF-8 ends the walk the same way, so it also gives true.
    return !ForEachCodePoint(text, [&](UChar32 c) {
        if (allowLineBreaks && (c == '\r' || c == '\n' || c == '\t')) return true;
        return u_charType(c) != U_CONTROL_CHAR;
    });
}

bool IsEmailText(std::string_view text) {
    // The column holds 30 characters; the cap also keeps the pattern's backtracking small.
    if (text.size() > 254) return false;
    static const std::regex pattern(R"(^\w+([-+.]\w+)*@\w+([-.]\w+)*\.\w+([-.]\w+)*$)", std::regex::ECMAScript);
    // The pattern is compiled once, on the first call, and regex_match must match the whole text.
    return std::regex_match(text.begin(), text.end(), pattern);
}

std::optional<TDate> ParseClientDate(std::string_view text) {
    std::optional<TDate> date = TDate::Parse(text);
    // The script reads the year through Date, which takes 0 to 99 for 1900 to 1999 and so refuses them.
    if (!date || date->Year() < 100) return std::nullopt;
    return date;
}

std::string LogSafeText(std::string_view text, std::size_t maxBytes) {
    std::string out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // A malformed sequence (c negative) or a control character becomes one '?' and costs one
        // byte of the budget. Other characters are copied whole.
        const bool plain = c >= 0 && u_charType(c) != U_CONTROL_CHAR;
        const std::size_t size = plain ? static_cast<std::size_t>(i - start) : 1;
        // With maxBytes 60 and 30 Chinese characters of 3 bytes each, 20 characters fill 60 bytes.
        // The 21st would make 63, so the ellipsis is added and the loop stops without splitting a
        // character.
        if (out.size() + size > maxBytes) {
            out += "…";
            break;
        }
        if (plain)
            out.append(text.substr(static_cast<std::size_t>(start), size));
        else
            out += '?';
    }
    return out;
}

}  // namespace orvanta
