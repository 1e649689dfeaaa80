// What the fuzz targets share: the invariant check that turns a breach into a crash libFuzzer keeps,
// an independent UTF-8 reading (ICU's) to hold our own against, and the encoders of the clients that
// send request values, so that decoding can be checked against them.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::fuzz {

// Prints what failed and aborts: libFuzzer then writes the input to its artifacts folder.
[[noreturn]] void Fail(const char* condition, const char* file, int line, const std::string& detail);
// Runs once when the process ends, also after a broken invariant or a sanitizer's report (a target's
// temporary files).
void AtEnd(void (*cleanup)());

#define FUZZ_CHECK(condition, detail)                                                          \
    do {                                                                                       \
        if (!(condition)) ::orvanta::fuzz::Fail(#condition, __FILE__, __LINE__, (detail));     \
    } while (0)

// The bytes as C-escaped text, for failure messages.
std::string Printable(std::string_view bytes);

// UTF-16 of well-formed UTF-8 as ICU reads it; nothing for ill-formed bytes.
std::optional<std::u16string> StrictUtf16(std::string_view utf8);

// Every byte as %XX: encodeURIComponent() of UTF-8 text, or a GB2312 page's form post of GBK bytes at
// its most cautious.
std::string PercentEncodeAll(std::string_view bytes);
// A browser's form post (application/x-www-form-urlencoded): letters, digits and *-._ stay, a blank
// becomes '+', every other byte %XX.
std::string FormEncode(std::string_view bytes);
// What the client script posts for a field: escape() (letters, digits and @*_+-./ stay, other code
// units below 256 become %XX, the rest %uXXXX), then '+' as %2B (PostRequest), since the form encoding
// reads '+' as a blank.
std::string ScriptEscape(std::u16string_view units);

}  // namespace orvanta::fuzz
