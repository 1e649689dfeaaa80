/*
 * Implements the helpers the fuzz targets share: a failure report that runs the registered cleanup
 * before aborting, ICU's strict UTF-8 reading, and the request encoders. AtEnd fills a single
 * cleanup slot, and RunCleanup empties it before calling. So whichever comes first among Fail,
 * normal exit and a sanitizer's death callback runs the cleanup, and the others find nothing.
 */
#include "fuzz_support.h"

#include <sanitizer/common_interface_defs.h>
#include <unicode/ustring.h>

namespace orvanta::fuzz {

namespace {

void (*Cleanup)() = nullptr;

void RunCleanup() {
    if (auto cleanup = Cleanup) {
        Cleanup = nullptr;
        cleanup();
    }
}

}  // namespace

void Fail(const char* condition, const char* file, int line, const std::string& detail) {
    std::fprintf(stderr, "\n*** fuzz invariant broken at %s:%d: %s\n*** %s\n", file, line, condition, detail.c_str());
    std::fflush(stderr);
    RunCleanup();
    std::abort();
}

void AtEnd(void (*cleanup)()) {
    Cleanup = cleanup;
    // Both hooks read the same slot; a later AtEnd replaces the function but registers the hooks
    // again.
    std::atexit(RunCleanup);
    __sanitizer_set_death_callback(RunCleanup);
}

std::string Printable(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        // Printable ASCII stays, except the quote and backslash, which would break the quoting;
        // every other byte becomes \xHH.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

std::optional<std::u16string> StrictUtf16(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // A first pass with no buffer only measures. It gives the output length with a buffer-overflow
    // status, or another failure for ill-formed input.
    u_strFromUTF8(nullptr, 0, &length, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    // ICU calls do nothing when handed a status that already holds an error, so the overflow must
    // be cleared.
    status = U_ZERO_ERROR;
    // The buffer has no room for a terminator, which ICU reports as a warning, not a failure.
    u_strFromUTF8(reinterpret_cast<UChar*>(units.data()), length, nullptr, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    return units;
}

namespace {

const char kHex[] = "0123456789ABCDEF";

void AppendEscaped(std::string& out, unsigned char byte) {
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

bool IsAsciiAlnum(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string PercentEncodeAll(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) AppendEscaped(out, c);
    return out;
}

std::string FormEncode(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (IsAsciiAlnum(u) || c == '*' || c == '-' || c == '.' || c == '_')
            out += c;
        else if (c == ' ')
            out += '+';
        else
            AppendEscaped(out, u);
    }
    return out;
}

std::string ScriptEscape(std::u16string_view units) {
    std::string out;
    for (char16_t c : units) {
        if (c == u'+') {
            out += "%2B";
        } else if (c < 0x80 && (IsAsciiAlnum(c) || std::u16string_view(u"@*_-./").find(c) != std::u16string_view::npos)) {
            out += static_cast<char>(c);
        } else if (c < 0x100) {
            AppendEscaped(out, static_cast<unsigned char>(c));
        } else {
            out += "%u";
            // Four hex digits from the high nibble down, as in %u4E2D for 0x4E2D.
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 15];
        }
    }
    return out;
}

}  // namespace orvanta::fuzz
