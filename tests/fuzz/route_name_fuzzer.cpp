// A request target as the router sees it: SplitRequestTarget's decoded path to RouteName, and the
// other path-driven pieces of the router (the not-found page, content types, the screening of
// sign-in names).
#include <algorithm>
#include <cstdint>

#include "base/text_helpers.h"
#include "fuzz_support.h"
#include "web/request_decoder.h"
#include "web/router.h"

using namespace orvanta;
using namespace orvanta::fuzz;

namespace {

char LowerByte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t CountMarkup(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(),
                                                  [](char c) { return c == '<' || c == '>' || c == '"'; }));
}

void CheckRouteName(std::string_view path) {
    const std::string route = RouteName(path);
    if (path.empty() || path == "/" || path == "\\") {
        FUZZ_CHECK(route == "default.htm", Printable(path) + " -> " + Printable(route));
        return;
    }
    // The path without its first character, A-Z lowered and every other byte as it was.
    FUZZ_CHECK(route.size() + 1 == path.size(), Printable(path) + " -> " + Printable(route));
    for (std::size_t i = 0; i < route.size(); ++i)
        FUZZ_CHECK(route[i] == LowerByte(path[i + 1]), Printable(path) + " -> " + Printable(route));
    FUZZ_CHECK(std::none_of(route.begin(), route.end(), [](char c) { return c >= 'A' && c <= 'Z'; }),
               Printable(route));
    // A route name asked for again is itself (but "", the name of a one-character path, which is
    // nothing the router serves).
    if (!route.empty()) FUZZ_CHECK(RouteName("/" + route) == route, Printable(route) + " is not a fixed point");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const TRequestTarget target = SplitRequestTarget(raw);
    CheckRouteName(target.Path);
    CheckRouteName(raw);

    // The path is quoted on the not-found page without adding markup.
    static const std::size_t pageMarkup = CountMarkup(NotFoundBody(""));
    const std::string page = NotFoundBody(target.Path);
    FUZZ_CHECK(CountMarkup(page) == pageMarkup, "markup from " + Printable(target.Path));

    FUZZ_CHECK(!ContentTypeForFile(RouteName(target.Path)).empty(), Printable(target.Path));

    // Sign-in names: single reserved characters always refuse, letter case never matters.
    const bool refused = IsRefusedUserName(raw);
    FUZZ_CHECK(refused == IsRefusedUserName(UpperAscii(raw)) && refused == IsRefusedUserName(LowerAscii(raw)),
               Printable(raw));
    if (raw.find_first_of("~!@#$%^&*()+=`;:|/\\?>,<\"'") != std::string_view::npos)
        FUZZ_CHECK(refused, Printable(raw) + " holds a reserved character");
    return 0;
}
