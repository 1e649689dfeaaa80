// One request name or value through DecodeRequestValue: percent escapes, the %uXXXX form of escape(),
// UTF-8, GBK and Latin-1 bytes. Whatever arrives must come out as well-formed UTF-8, and a text must
// come back unchanged from every encoding a client sends it in.
#include <cstdint>

#include "base/encoding.h"
#include "fuzz_support.h"

using namespace orvanta;
using namespace orvanta::fuzz;

namespace {

bool HasUnitAboveLatin1(std::u16string_view units) {
    for (char16_t c : units)
        if (c >= 0x100) return true;
    return false;
}

void CheckDecodesTo(std::string_view encoded, const std::string& text, const char* how) {
    const std::string decoded = DecodeRequestValue(encoded);
    FUZZ_CHECK(decoded == text, std::string(how) + ": " + Printable(text) + " sent as " + Printable(encoded) +
                                    " decodes to " + Printable(decoded));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);

    // Anything decodes to well-formed UTF-8 (ICU agrees), '+' being a blank in form values only.
    const std::string formValue = DecodeRequestValue(raw);
    const std::string pathValue = DecodeRequestValue(raw, false);
    FUZZ_CHECK(StrictUtf16(formValue).has_value() && IsValidUtf8(formValue), "form value " + Printable(formValue));
    FUZZ_CHECK(StrictUtf16(pathValue).has_value() && IsValidUtf8(pathValue), "path " + Printable(pathValue));
    if (raw.find('+') == std::string_view::npos)
        FUZZ_CHECK(formValue == pathValue, Printable(formValue) + " vs " + Printable(pathValue));
    if (raw.find_first_of("%+") == std::string_view::npos && IsValidUtf8(raw))
        FUZZ_CHECK(formValue == raw, "plain UTF-8 changed to " + Printable(formValue));

    // The input read as text, the way the decoder reads unescaped bytes that are not UTF-8.
    const std::string text = IsValidUtf8(raw) ? std::string(raw) : GbkToUtf8(raw);
    const std::optional<std::u16string> units = StrictUtf16(text);
    FUZZ_CHECK(units.has_value(), "GbkToUtf8 made ill-formed UTF-8 " + Printable(text));

    CheckDecodesTo(PercentEncodeAll(text), text, "UTF-8 percent escapes");
    CheckDecodesTo(FormEncode(text), text, "a UTF-8 page's form post");
    // escape() writes characters below U+0100 as %XX, which alone read as bytes; a text with a %uXXXX
    // escape is read the way unescape() would.
    if (HasUnitAboveLatin1(*units)) CheckDecodesTo(ScriptEscape(*units), text, "the client script's escape()");
    // A GB2312 page posts GBK bytes; they are taken for UTF-8 first, so only GBK that is not UTF-8 can
    // come back.
    const std::string gbk = Utf8ToGbk(text);
    if (!IsValidUtf8(gbk)) {
        CheckDecodesTo(PercentEncodeAll(gbk), text, "GBK percent escapes");
        CheckDecodesTo(FormEncode(gbk), text, "a GB2312 page's form post");
        if (gbk.find_first_of("%+") == std::string::npos) CheckDecodesTo(gbk, text, "raw GBK bytes");
    }
    return 0;
}
