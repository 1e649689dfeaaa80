/*
 * Converts text between UTF-8, UTF-16 and GB18030 through ICU converters, and decodes form or
 * query values. A request value is decoded in one of two ways. If it holds a browser %uXXXX escape
 * anywhere, every escape names a UTF-16 code unit. Otherwise %XX names a raw byte, and the bytes
 * are read as UTF-8 when valid, else as strict GB18030, else as Latin-1. Encoding to GB18030
 * copies ASCII as it is and sends only the other runs through the converter.
 */
#include "base/encoding.h"

#include "base/text_helpers.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>
#include <optional>

namespace orvanta {

namespace {

constexpr const char* kGbkConverter = "GB18030";

// Deleter for unique_ptr, so a converter is closed on every return path, early failures included.
struct TConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using TConverter = std::unique_ptr<UConverter, TConverterCloser>;

// Returns null when ICU cannot open the converter, and each caller then takes its own fallback.
TConverter OpenConverter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    TConverter converter(ucnv_open(name, &status));
    if (U_FAILURE(status)) return nullptr;
    return converter;
}

// The code point is written as 1 to 4 bytes. Example: U+4E2D gives 0xE4, then 0x80|0x38 = 0xB8,
// then 0x80|0x2D = 0xAD.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16 code units to UTF-8; a high surrogate followed by a low one makes one character, a lone
// surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view units) {
    std::string out;
    // Three bytes per unit is the most a single unit needs; a surrogate pair is two units and
    // takes only four bytes.
    out.reserve(units.size() * 3);
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        AppendUtf8(out, code);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // This first call only measures the length. Malformed UTF-8 is replaced by U+FFFD instead of
    // failing the conversion.
    u_strFromUTF8WithSub(nullptr, 0, &length, utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr,
                         &status);
    // Buffer overflow is the expected answer of the measuring call; any other failure gives an
    // empty result.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    std::u16string units(static_cast<size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(units.data()), length, nullptr, utf8.data(),
                         static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    return units;
}

// Decodes GBK/GB18030 bytes; strict decoding gives nothing at the first invalid or cut-off sequence.
std::optional<std::string> DecodeGbk(std::string_view bytes, bool strict) {
    // Empty input returns at once without opening a converter.
    if (bytes.empty()) return std::string();
    TConverter converter = OpenConverter(kGbkConverter);
    if (!converter) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    if (strict) {
        // The STOP callback makes an illegal or unmappable sequence fail the whole call. Without
        // it the converter's default substitution is used.
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        if (U_FAILURE(status)) return std::nullopt;
    }
    // Valid GB18030 never gives more UTF-16 units than it has bytes, so twice the byte count plus
    // two leaves spare room.
    std::u16string units(bytes.size() * 2 + 2, u'\0');
    status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(units.data()),
                                         static_cast<int32_t>(units.size()), bytes.data(),
                                         static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    units.resize(static_cast<size_t>(length));
    return Utf16ToUtf8(units);
}

// The value of count hex digits at pos, or -1.
long HexAt(std::string_view text, size_t pos, size_t count) {
    // A run that would reach past the end counts as no number. For example, "%4" at the end of a
    // text gives -1.
    if (pos + count > text.size()) return -1;
    long value = 0;
    for (size_t k = 0; k < count; ++k) {
        const int digit = HexDigitValue(text[pos + k]);
        if (digit < 0) return -1;
        // Example: "4e" gives 4*16 + 14 = 78.
        value = value * 16 + digit;
    }
    return value;
}

// Only a %u followed by four hex digits counts, so a lone "%u12" keeps DecodeRequestValue on its
// byte path.
bool HasUnicodeEscape(std::string_view raw) {
    for (size_t pos = raw.find('%'); pos != std::string_view::npos; pos = raw.find('%', pos + 1))
        if (pos + 1 < raw.size() && (raw[pos + 1] == 'u' || raw[pos + 1] == 'U') && HexAt(raw, pos + 2, 4) >= 0)
            return true;
    return false;
}

std::string BytesToUtf8(std::string_view bytes) {
    // ASCII is valid UTF-8 and passes the first test. Latin-1 cannot fail, so the last step always
    // gives a result.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    if (auto text = DecodeGbk(bytes, true)) return *text;
    return Latin1ToUtf8(bytes);
}

// The reverse of the browser's escape(): %XX and %uXXXX name UTF-16 code units.
std::string Unescape(std::string_view raw, bool plusIsSpace) {
    std::u16string units;
    std::string literal;  // a run of bytes that came unescaped
    // Unescaped bytes are gathered and decoded as one run, so a multibyte character typed raw is
    // not split into separate bytes.
    const auto flushLiteral = [&] {
        if (literal.empty()) return;
        const std::u16string decoded = Utf8ToUtf16(BytesToUtf8(literal));
        units += decoded;
        literal.clear();
    };
    for (size_t i = 0; i < raw.size();) {
        const char c = raw[i];
        if (c == '%') {
            if (i + 1 < raw.size() && (raw[i + 1] == 'u' || raw[i + 1] == 'U')) {
                if (const long code = HexAt(raw, i + 2, 4); code >= 0) {
                    flushLiteral();
                    // In this mode %XX also names a code unit and not a byte: "%E4" becomes
                    // U+00E4, not the first byte of a UTF-8 character.
                    units += static_cast<char16_t>(code);
                    i += 6;
                    continue;
                }
            } else if (const long code = HexAt(raw, i + 1, 2); code >= 0) {
                flushLiteral();
                units += static_cast<char16_t>(code);
                i += 3;
                continue;
            }
        }
        // A % without valid hex digits falls through to here and is kept as a literal character.
        if (c == '+' && plusIsSpace) {
            flushLiteral();
            units += u' ';
        } else {
            literal += c;
        }
        ++i;
    }
    flushLiteral();
    // A lone surrogate from an escape such as %uD800 becomes U+FFFD at this step.
    return Utf16ToUtf8(units);
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        char32_t code;
        // C0 and C1 never start a valid sequence, because they could only give overlong two-byte
        // forms.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
            code = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            code = b0 & 0x0F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            code = b0 & 0x07;
        } else {
            return false;
        }
        // A sequence cut off at the end of the input is invalid.
        if (i + length > n) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            code = (code << 6) | (b & 0x3F);
        }
        // Overlong three- and four-byte forms, values above 0x10FFFF and surrogates are refused.
        // For example, E0 80 80 decodes to 0 and fails.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string Utf8ToGbk(std::string_view utf8) {
    if (utf8.empty()) return {};
    // Pages are mostly ASCII, which GB18030 keeps byte for byte: only the runs of other characters go
    // through the converter. Runs start and end at ASCII bytes, so no character is cut.
    std::string out;
    out.reserve(utf8.size());
    TConverter converter;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t run = i;
        while (run < utf8.size() && static_cast<unsigned char>(utf8[run]) < 0x80) ++run;
        out.append(utf8.data() + i, run - i);
        if (run == utf8.size()) break;
        std::size_t end = run;
        while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) >= 0x80) ++end;
        if (!converter) {
            converter = OpenConverter(kGbkConverter);
            // If the converter cannot be opened, the UTF-8 input is returned unchanged.
            if (!converter) return std::string(utf8);
        }
        // Malformed UTF-8 inside the run becomes U+FFFD at this step.
        const std::u16string units = Utf8ToUtf16(utf8.substr(run, end - run));
        // GB18030 needs at most four bytes for a UTF-16 unit (a surrogate pair takes four in all).
        const std::size_t start = out.size();
        out.resize(start + units.size() * 4 + 1);
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = ucnv_fromUChars(converter.get(), out.data() + start,
                                               static_cast<int32_t>(out.size() - start),
                                               reinterpret_cast<const UChar*>(units.data()),
                                               static_cast<int32_t>(units.size()), &status);
        // One failed run empties the whole result, not just that run.
        if (U_FAILURE(status)) return {};
        out.resize(start + static_cast<std::size_t>(length));
        i = end;
    }
    return out;
}

// Decoding is lenient, so the only empty result for non-empty input comes from a converter that
// cannot be opened.
std::string GbkToUtf8(std::string_view gbk) { return DecodeGbk(gbk, false).value_or(std::string()); }

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size() * 2);
    // Each byte is its own code point. Example: 0xE9 becomes C3 A9.
    for (char c : latin1) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string DecodeRequestValue(std::string_view raw, bool plusIsSpace) {
    if (HasUnicodeEscape(raw)) return Unescape(raw, plusIsSpace);
    std::string bytes;
    bytes.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '%') {
            // In byte mode, "%E4%B8%AD" gives the bytes E4 B8 AD, which are valid UTF-8 and stay
            // as U+4E2D.
            if (const long value = HexAt(raw, i + 1, 2); value >= 0) {
                bytes += static_cast<char>(value);
                i += 2;
                continue;
            }
        }
        // A plus sign becomes a space only when plusIsSpace is set; otherwise it is kept as it is.
        bytes += (c == '+' && plusIsSpace) ? ' ' : c;
    }
    return BytesToUtf8(bytes);
}

}  // namespace orvanta
