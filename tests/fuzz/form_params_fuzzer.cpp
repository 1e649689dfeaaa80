// A request's parameters as the HTTP host builds them: the target split into path and query, the
// query's pairs, then (for the form content type) the pairs of the body read within its cap, and
// TRequestParams' lookups over the result.
//
// Input: request target, line feed, content type, line feed, body (missing parts are empty).
#include <algorithm>
#include <cstdint>
#include <sstream>

#include "base/encoding.h"
#include "base/text_helpers.h"
#include "fuzz_support.h"
#include "web/request_decoder.h"
#include "web/request_params.h"

using namespace orvanta;
using namespace orvanta::fuzz;

namespace {

// Lookups are linear; beyond this many pairs the checks of every pair would dominate the run.
constexpr std::size_t kLookupChecks = 64;

std::string_view CutLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

std::size_t NonEmptyPieces(std::string_view encoded) {
    std::size_t count = 0, start = 0;
    for (std::size_t end; (end = encoded.find('&', start)) != std::string_view::npos; start = end + 1)
        count += end > start ? 1 : 0;
    return count + (encoded.size() > start ? 1 : 0);
}

// ReadLimitedBody against what it promises, for a declared length and a cap of the input's choosing.
void CheckBodyCap(std::string_view data, long long declared, std::size_t limit) {
    std::istringstream in{std::string(data)};
    std::string body;
    const TBodyReadResult result = ReadLimitedBody(in, declared, limit, body);
    const std::string what = "declared " + std::to_string(declared) + ", limit " + std::to_string(limit) +
                             ", data " + std::to_string(data.size()) + ", read " + std::to_string(body.size());
    if (declared > static_cast<long long>(limit)) {
        FUZZ_CHECK(result == TBodyReadResult::TooLarge && body.empty(), what);
    } else if (declared >= 0) {
        FUZZ_CHECK(result == TBodyReadResult::Ok, what);
        FUZZ_CHECK(body == data.substr(0, static_cast<std::size_t>(declared)), what);
    } else {
        FUZZ_CHECK((result == TBodyReadResult::TooLarge) == (data.size() > limit), what);
        FUZZ_CHECK(body == data.substr(0, limit + 1), what);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view rawTarget = CutLine(rest);
    const std::string_view contentType = CutLine(rest);
    const std::string_view rawBody = rest;

    const TRequestTarget target = SplitRequestTarget(rawTarget);
    FUZZ_CHECK(IsValidUtf8(target.Path), "path " + Printable(target.Path));
    FUZZ_CHECK(rawTarget.find(target.Query) != std::string_view::npos, "query " + Printable(target.Query));
    TRequestParams params;
    DecodeFormPairs(target.Query, params);

    std::istringstream bodyStream{std::string(rawBody)};
    std::string body;
    FUZZ_CHECK(ReadLimitedBody(bodyStream, static_cast<long long>(rawBody.size()), kMaxRequestBody, body) ==
                       TBodyReadResult::Ok &&
                   body == rawBody,
               "body of " + std::to_string(rawBody.size()) + " bytes");
    const bool form = IsFormContentType(contentType);
    if (form) DecodeFormPairs(body, params);

    // One pair per non-empty piece, in order, every name and value well-formed UTF-8.
    const std::size_t expected = NonEmptyPieces(target.Query) + (form ? NonEmptyPieces(body) : 0);
    FUZZ_CHECK(params.Count() == expected,
               std::to_string(params.Count()) + " pairs, " + std::to_string(expected) + " pieces");
    for (const auto& [name, value] : params.Items())
        FUZZ_CHECK(IsValidUtf8(name) && IsValidUtf8(value), Printable(name) + "=" + Printable(value));

    // Lookups: the first pair whose name matches without ASCII letter case, every such pair in order.
    const auto& items = params.Items();
    for (std::size_t i = 0; i < std::min(items.size(), kLookupChecks); ++i) {
        const std::string& name = items[i].first;
        std::vector<std::string> same;
        for (const auto& item : items)
            if (EqualsIgnoringAsciiCase(item.first, name)) same.push_back(item.second);
        const std::string* first = params.Find(name);
        FUZZ_CHECK(first != nullptr && *first == same.front(), "Find " + Printable(name));
        FUZZ_CHECK(params.Values(name) == same, "Values " + Printable(name));
        FUZZ_CHECK(params.Value(UpperAscii(name)) == same.front(), "Value " + Printable(name));
        FUZZ_CHECK(params.IntValue(name, -7) == ToInt64(same.front(), -7), "IntValue " + Printable(name));
    }

    // The decoded pairs posted again as a UTF-8 form come back as they are.
    std::string again;
    for (const auto& [name, value] : items) again += "&" + FormEncode(name) + "=" + FormEncode(value);
    TRequestParams reread;
    DecodeFormPairs(again, reread);
    FUZZ_CHECK(reread.Items() == items, "re-posted pairs differ, " + Printable(again));

    // The body cap, for a declared length and a cap taken from the content type's length and the body.
    const std::size_t limit = contentType.size();
    CheckBodyCap(rawBody, -1, limit);
    CheckBodyCap(rawBody, static_cast<long long>(std::min(rawBody.size(), limit)), limit);
    CheckBodyCap(rawBody, static_cast<long long>(limit) + 1, limit);
    return 0;
}
