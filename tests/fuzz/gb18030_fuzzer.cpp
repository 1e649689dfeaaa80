// The character sets at the program's edges: IsValidUtf8 against ICU, UTF-8 to GB18030 and back for
// every text, GB18030 bytes of any kind to well-formed UTF-8, Latin-1 to UTF-8.
#include <algorithm>
#include <cstdint>
#include <memory>

#include <unicode/ucnv.h>

#include "base/encoding.h"
#include "fuzz_support.h"

using namespace orvanta;
using namespace orvanta::fuzz;

namespace {

// GB18030 of the whole text in one conversion.
std::string WholeGb18030(std::u16string_view units) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open("GB18030", &status), ucnv_close);
    FUZZ_CHECK(U_SUCCESS(status), "no GB18030 converter");
    std::string out(units.size() * 4 + 1, '\0');
    const int32_t length =
        ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()),
                        reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()), &status);
    FUZZ_CHECK(U_SUCCESS(status), "GB18030 conversion failed");
    out.resize(static_cast<std::size_t>(length));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const bool valid = IsValidUtf8(bytes);
    FUZZ_CHECK(valid == StrictUtf16(bytes).has_value(), Printable(bytes) + (valid ? " taken" : " refused"));

    // Any text goes out as GB18030 and comes back as it was. The encoder converts only the runs of
    // non-ASCII characters; the result is what converting the whole text at once gives.
    if (valid) {
        const std::string gbk = Utf8ToGbk(bytes);
        FUZZ_CHECK(GbkToUtf8(gbk) == bytes, Printable(bytes) + " -> " + Printable(gbk) + " -> " +
                                                Printable(GbkToUtf8(gbk)));
        FUZZ_CHECK(gbk == WholeGb18030(*StrictUtf16(bytes)), Printable(bytes) + " -> " + Printable(gbk));
    } else {
        // Ill-formed UTF-8 must not make the converter fail or overrun.
        const std::string gbk = Utf8ToGbk(bytes);
        FUZZ_CHECK(IsValidUtf8(GbkToUtf8(gbk)), Printable(bytes) + " -> " + Printable(gbk));
    }

    // Any bytes read as GB18030 give well-formed UTF-8, which then goes out and comes back unchanged.
    const std::string text = GbkToUtf8(bytes);
    FUZZ_CHECK(StrictUtf16(text).has_value(), Printable(bytes) + " -> " + Printable(text));
    FUZZ_CHECK(bytes.empty() || !text.empty(), Printable(bytes) + " decoded to nothing");
    FUZZ_CHECK(GbkToUtf8(Utf8ToGbk(text)) == text, Printable(text));

    const std::string latin = Latin1ToUtf8(bytes);
    const auto high = static_cast<std::size_t>(
        std::count_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
    FUZZ_CHECK(latin.size() == size + high && IsValidUtf8(latin), Printable(bytes));
    return 0;
}
