/*
 * Collects the text routines the program shares: integer parsing, ASCII case handling, trimming
 * and splitting, replacement, escaping for SQL, HTML and JSON, file-name masks, random
 * identifiers, number formatting and the screening word lists. The public functions build on a few
 * private helpers. IsInteger, ToInt64 and ToInt all go through ParseInteger, and MatchesMask
 * decodes both texts with DecodeForMatching before MatchesDecoded compares them. The JSON escapers
 * share IsBrTagAt and AppendMarkupEscape, and NewGuidText relies on EnsureSodium to initialise
 * libsodium once.
 */
#include "base/text_helpers.h"

#include <sodium.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>

namespace orvanta {

namespace {

// Only a to z and A to Z change; bytes of UTF-8 characters (0x80 and above) pass through, so byte
// lengths and positions stay the same.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Reads a whole number the way the integer conversion of the program does: leading blanks, a sign,
// decimal digits or hexadecimal after "$", "x" or "0x"; nothing may follow.
std::optional<long long> ParseInteger(std::string_view text) {
    // Only spaces are skipped, not tabs, and trailing blanks make the text invalid: " 12" gives 12
    // while "12 " fails.
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    // Example: "$FF", "xff" and "0xFF" all read as 255; a sign may come before the prefix, so
    // "-$10" gives -16.
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // An empty text, or nothing after the sign or prefix, is not a number.
    if (i >= text.size()) return std::nullopt;

    unsigned long long value = 0;
    if (hex) {
        // Hexadecimal covers the full 64 bits, read as two's complement.
        int digits = 0;
        for (; i < text.size(); ++i) {
            const int digit = HexDigitValue(text[i]);
            if (digit < 0) return std::nullopt;
            // Leading zeros are skipped without counting, so "$0000000000000000FF" is accepted
            // though it is longer than 16 digits.
            if (value == 0 && digit == 0) continue;
            if (++digits > 16) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        const auto signedValue = static_cast<long long>(value);
        // Example: "$FFFFFFFFFFFFFFFF" reads as -1, and a minus sign negates modulo 2^64.
        return negative ? static_cast<long long>(0ULL - value) : signedValue;
    }
    // The negative limit is one larger, so "-9223372036854775808" is accepted while the same
    // digits without a sign fail.
    const unsigned long long limit =
        negative ? static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1
                 : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        const unsigned digit = static_cast<unsigned>(c - '0');
        // value*10+digit exceeds limit exactly when value > (limit-digit)/10, so overflow is
        // caught before it can wrap.
        if (value > (limit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    // 0ULL - value gives the two's-complement bits; for a value of 2^63 the cast yields the
    // smallest long long.
    if (negative) return static_cast<long long>(0ULL - value);
    return static_cast<long long>(value);
}

bool Contains(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

// Length of the UTF-8 sequence a lead byte starts (1 for ASCII and for stray bytes).
size_t SequenceLength(unsigned char lead) {
    // Examples: 0xE4 gives 3 and 0xC3 gives 2, while a continuation byte 0x80 to 0xBF or a byte
    // from 0xF8 on gives 1 and is taken alone.
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

std::u32string DecodeForMatching(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = SequenceLength(lead);
        // A sequence cut off by the end of the text falls back to its lead byte alone, so the loop
        // never reads past the end.
        if (i + length > text.size()) length = 1;
        // 0x7F >> length keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. Continuation bytes are not checked; only their low six bits are taken.
        char32_t code = length == 1 ? lead : (lead & (0x7F >> length));
        for (size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        // Upper-casing ASCII letters makes matching case-insensitive for them; all other
        // characters must match exactly.
        if (code >= 'a' && code <= 'z') code = code - 'a' + 'A';
        result.push_back(code);
        i += length;
    }
    return result;
}

// Glob matching over code points with * and ?. On a mismatch, the last * is made to take one more
// name character and matching resumes after it. Example: name "AB.TXT" with mask "*.TXT" lets *
// take nothing, then "A", then "AB" before ".TXT" matches.
bool MatchesDecoded(const std::u32string& name, const std::u32string& mask) {
    size_t n = 0, m = 0;
    size_t starMask = std::u32string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == U'*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::u32string::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == U'*') ++m;
    return m == mask.size();
}

void EnsureSodium() {
    static std::once_flag once;
    // std::call_once runs sodium_init once across threads; if it throws, the flag stays unset and
    // the next call tries again.
    std::call_once(once, [] {
        if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    });
}

}  // namespace

std::string LowerAscii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = LowerAscii(c);
    return lowered;
}

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = UpperAscii(c);
    return upper;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Sizes are compared first because changing ASCII case never alters byte length.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsInteger(std::string_view text) { return ParseInteger(text).has_value(); }

long long ToInt64(std::string_view text, long long fallback) { return ParseInteger(text).value_or(fallback); }

// A number outside int gives the fallback instead of being cut down, so "3000000000" gives
// fallback.
int ToInt(std::string_view text, int fallback) {
    const auto value = ParseInteger(text);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(*value);
}

// Every byte up to 0x20 counts as blank, including tabs, CR, LF and other control characters;
// bytes of UTF-8 characters are never trimmed.
std::string Trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return std::string(text.substr(begin, end - begin));
}

int SplitText(std::string_view separators, std::string_view whiteSpace, std::string_view text,
              std::vector<std::string>& items) {
    // A blank or empty text adds nothing, not even one empty item, and items are appended to what
    // items already holds. Example with separator '`': "a``b" gives "a", "", "b", and "a`b`" gives
    // "a", "b", "".
    if (Trim(text).empty()) return 0;
    // Separators, blanks and quotation marks are ASCII; the bytes of a multibyte UTF-8 character are
    // all 0x80 or above, so they can never be taken for one of them.
    const auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    const auto isSeparator = [&](char c) { return isAscii(c) && Contains(separators, c); };
    int added = 0;
    size_t pos = 0;
    while (true) {
        // White space is skipped only before an item, never after, so separator ',' with white
        // space ' ' turns "a , b" into "a " and "b".
        while (pos < text.size() &&
               (text[pos] == '\r' || text[pos] == '\n' || (isAscii(text[pos]) && Contains(whiteSpace, text[pos]))))
            ++pos;
        if (pos >= text.size()) break;
        const size_t start = pos;
        char quote = 0;
        while (pos < text.size()) {
            const char c = text[pos];
            // An opening quote runs to the next identical quote character, keeping separators and
            // line breaks inside the item along with the quotes themselves; an unclosed quote
            // takes the rest of the text.
            if (quote) {
                if (c == quote) quote = 0;
            } else if (isSeparator(c) || c == '\r' || c == '\n') {
                break;
            } else if (c == '\'' || c == '"') {
                quote = c;
            }
            ++pos;
        }
        items.emplace_back(text.substr(start, pos - start));
        ++added;
        if (pos >= text.size()) break;
        if (isSeparator(text[pos])) ++pos;  // CR and LF are skipped at the start of the next item
    }
    // text cannot be empty here, because a blank text returned at the start; a trailing separator
    // adds one empty last item.
    if (isSeparator(text.back())) {
        items.emplace_back();
        ++added;
    }
    return added;
}

std::vector<std::string> SplitByChar(std::string_view text, char separator) {
    std::vector<std::string> items;
    const std::string trimmed = Trim(text);
    // The text is trimmed first and no white space is passed, so blanks inside items are kept; "a`
    // " trims to "a`" and still gives "a" and an empty item.
    SplitText(std::string_view(&separator, 1), std::string_view(), trimmed, items);
    return items;
}

std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement) {
    if (pattern.empty()) return std::string(text);
    // Page templates pass through here on every request: count first, then size the result once.
    size_t matches = 0;
    // Each search starts after the previous match, so matches never overlap: "aaa" with pattern
    // "aa" has one match and becomes the replacement followed by "a".
    for (size_t pos = text.find(pattern); pos != std::string_view::npos; pos = text.find(pattern, pos + pattern.size()))
        ++matches;
    if (matches == 0) return std::string(text);
    std::string result;
    // Original length, minus the removed pattern bytes, plus the inserted replacement bytes is
    // exactly the result length.
    result.reserve(text.size() - matches * pattern.size() + matches * replacement.size());
    size_t copied = 0;
    for (size_t pos = text.find(pattern); pos != std::string_view::npos; pos = text.find(pattern, copied)) {
        result.append(text.substr(copied, pos - copied));
        result.append(replacement);
        copied = pos + pattern.size();
    }
    result.append(text.substr(copied));
    return result;
}

void ReplaceAllInPlace(std::string& text, std::string_view pattern, std::string_view replacement) {
    text = ReplaceAll(text, pattern, replacement);
}

void CutHead(std::string& source, std::string_view delimiter, bool remove, std::string& head, bool caseSensitive) {
    size_t pos;
    if (caseSensitive) {
        pos = source.find(delimiter);
    } else {
        // Upper-casing only ASCII keeps every byte at its position, so a position found in the
        // upper-case copies is also valid in source.
        std::string upperSource(source), upperDelimiter(delimiter);
        upperSource = UpperAscii(upperSource);
        upperDelimiter = UpperAscii(upperDelimiter);
        pos = upperSource.find(upperDelimiter);
    }
    // Without the delimiter, head gets all of source, and remove empties source.
    if (pos == std::string::npos) {
        head = source;
        if (remove) source.clear();
        return;
    }
    // rest is copied before head is assigned, so the result stays right even when head and source
    // are the same string.
    std::string rest = source.substr(pos + delimiter.size());
    head = source.substr(0, pos);
    if (remove) source = std::move(rest);
}

// Doubling the quote is how a double-quoted SQL literal holds one: a"b becomes a""b.
std::string QuoteSql(std::string_view text) { return ReplaceAll(text, "\"", "\"\""); }

std::string EscapeHtmlText(std::string_view text) {
    // Quotes are escaped first, then CR LF pairs become <br>; a lone CR or LF is left as it is.
    return ReplaceAll(ReplaceAll(text, "\"", "\\\""), "\r\n", "<br>");
}

namespace {
// Matches exactly four characters, with the letters in any case; "<br/>" and "<br >" do not match.
bool IsBrTagAt(std::string_view text, size_t pos) {
    return pos + 4 <= text.size() && text[pos] == '<' && UpperAscii(text[pos + 1]) == 'B' &&
           UpperAscii(text[pos + 2]) == 'R' && text[pos + 3] == '>';
}

// A JSON reply may be read as HTML by a careless client or an old browser sniffing it, so the three
// characters that open markup never appear literally inside a string value.
bool AppendMarkupEscape(std::string& out, char c) {
    switch (c) {
        case '<': out += "\\u003c"; return true;
        case '>': out += "\\u003e"; return true;
        case '&': out += "\\u0026"; return true;
        default: return false;
    }
}
}  // namespace

std::string EscapeJsonText(std::string_view text) {
    const std::string quoted = ReplaceAll(text, "\"", "\\\"");
    std::string result;
    result.reserve(quoted.size());
    for (size_t i = 0; i < quoted.size();) {
        if (IsBrTagAt(quoted, i)) {
            result += "\\n";
            i += 4;
        } else {
            if (!AppendMarkupEscape(result, quoted[i])) result += quoted[i];
            ++i;
        }
    }
    return result;
}

std::string HtmlEscape(std::string_view text) {
    std::string result;
    // The extra eighth of capacity leaves room for the longer entities without counting them
    // first.
    result.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
            case '&': result += "&amp;"; break;
            case '<': result += "&lt;"; break;
            case '>': result += "&gt;"; break;
            case '"': result += "&quot;"; break;
            case '\'': result += "&#39;"; break;
            default: result += c;
        }
    }
    return result;
}

std::string JsonStringContent(std::string_view text) {
    std::string result;
    result.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size();) {
        // <br> is checked before the switch so that its < is not escaped on its own.
        if (IsBrTagAt(text, i)) {
            result += "\\n";
            i += 4;
            continue;
        }
        const char c = text[i++];
        switch (c) {
            case '"': result += "\\\""; break;
            case '\\': result += "\\\\"; break;
            case '\n': result += "\\n"; break;
            case '\r': result += "\\r"; break;
            case '\t': result += "\\t"; break;
            case '\b': result += "\\b"; break;
            case '\f': result += "\\f"; break;
            case '<':
            case '>':
            case '&': (void)AppendMarkupEscape(result, c); break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
                    result += escaped;
                } else {
                    result += c;
                }
        }
    }
    return result;
}

bool MatchesMask(std::string_view name, std::string_view mask) {
    const std::u32string decodedName = DecodeForMatching(name);
    // Both texts are decoded to code points, so ? stands for one whole character, not one byte.
    if (MatchesDecoded(decodedName, DecodeForMatching(mask))) return true;
    // As on the platform the masks come from, "name.*" also matches a name without any extension.
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
        return MatchesDecoded(decodedName, DecodeForMatching(mask.substr(0, mask.size() - 2)));
    return false;
}

void DeleteFilesByMask(const std::string& folder, const std::string& mask) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Errors go to error codes, so nothing throws: a folder that cannot be read deletes nothing,
    // an iteration error stops the loop, and a failed remove only skips that file.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (it->is_directory(entryError)) continue;
        if (MatchesMask(it->path().filename().string(), mask)) fs::remove(it->path(), entryError);
    }
}

// 16 random bytes give 32 hexadecimal digits, high nibble first.
std::string NewGuidText() {
    EnsureSodium();
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(32);
    for (unsigned char b : bytes) {
        text += kHex[b >> 4];
        text += kHex[b & 0x0F];
    }
    return text;
}

std::string FloatToText(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    // value == 0 also holds for -0.0, so both zeros give "0".
    if (value == 0) return "0";
    char buffer[64];
    const double magnitude = std::fabs(value);
    const auto format =
        magnitude >= 1e-4 && magnitude < 1e15 ? std::chars_format::fixed : std::chars_format::scientific;
    // to_chars without a precision writes the shortest text that reads back as the same double in
    // the chosen format.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return std::string(buffer, result.ptr);
}

std::string FormatHundredths(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    // Round the decimal reading of the value (15 significant digits), half away from zero, so that
    // 2.005 gives 2.01 as a reader expects, not the 2.00 its binary value would give.
    char buffer[64];
    // "%.14e" gives 15 significant digits: 2.005 becomes 2.00500000000000e+00, so digits is
    // "200500000000000" and the exponent is 0.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    std::string digits;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    int point = exponent + 1;  // digits before the decimal point
    // Small numbers get leading zeros: 0.004 has exponent -3, so three zeros make "0004..." with
    // point 1, and rounding then sees the digit 4 and gives "0".
    if (point < 1) {
        digits.insert(0, static_cast<size_t>(1 - point), '0');
        point = 1;
    }
    // Keeps the whole digits plus two decimals; the digit right after them decides the rounding,
    // 2.005 keeping "200" and seeing the 5.
    const size_t keep = static_cast<size_t>(point) + 2;
    if (digits.size() < keep + 1) digits.append(keep + 1 - digits.size(), '0');
    const bool roundUp = digits[keep] >= '5';
    digits.resize(keep);
    // The carry runs left through nines: 9.999 keeps "999", which rounds up to "000" with a new
    // leading 1 and point 2, giving "10".
    if (roundUp) {
        size_t i = keep;
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
            if (i == 0) {
                digits.insert(0, 1, '1');
                ++point;
            }
        }
    }
    std::string whole = digits.substr(0, static_cast<size_t>(point));
    std::string fraction = digits.substr(static_cast<size_t>(point));
    const size_t firstNonZero = whole.find_first_not_of('0');
    whole = firstNonZero == std::string::npos ? "0" : whole.substr(firstNonZero);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    std::string text;
    // No sign when the rounded result is zero, so -0.004 gives "0", not "-0".
    if (value < 0 && (whole != "0" || !fraction.empty())) text += '-';
    text += whole;
    if (!fraction.empty()) text += '.' + fraction;
    return text;
}

const std::vector<std::string> SqlKeywords = {"and",    "exec",  "insert", "select", "delete",
                                              "update", "count", "chr",    "mid",    "master",
                                              "truncate", "char", "declare"};

// Relies on SqlKeywords being defined above it in this file, since initialisation within one file
// follows the order of definition.
const std::vector<std::string> ReservedWords = [] {
    std::vector<std::string> words = {"~", "!", "@", "#", "$", "%", "^", "&",  "*", "(", ")", "_", "+", "=",
                                      "-", "`", ";", ":", "|", "/", "\\", "?", ".", ">", ",", "<", "\"", "'"};
    words.push_back("admin");
    words.insert(words.end(), SqlKeywords.begin(), SqlKeywords.end());
    // Two non-ASCII words are added as UTF-8 literals after the ASCII entries.
    words.push_back("管理员");
    words.push_back("匿名");
    return words;
}();

}  // namespace orvanta
