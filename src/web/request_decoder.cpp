/*
 * Parses request input. It splits form-encoded text into decoded name/value pairs, separates a
 * request target into a decoded path and a raw query, tests a content type for form encoding, and
 * reads a body within a byte limit.
 */
#include "web/request_decoder.h"

#include <algorithm>
#include <cctype>

#include "base/encoding.h"
#include "base/text_helpers.h"

namespace orvanta {

void DecodeFormPairs(std::string_view encoded, TRequestParams& params) {
    std::size_t start = 0;
    // Using <= keeps a final empty piece in view: "a=1&&b" gives the pieces "a=1", "" and "b",
    // adding a=1 and b with an empty value.
    while (start <= encoded.size()) {
        std::size_t end = encoded.find('&', start);
        if (end == std::string_view::npos) end = encoded.size();
        std::string_view piece = encoded.substr(start, end - start);
        if (!piece.empty()) {
            std::size_t eq = piece.find('=');
            if (eq == std::string_view::npos)
                params.Add(DecodeRequestValue(piece), std::string());
            else
                params.Add(DecodeRequestValue(piece.substr(0, eq)), DecodeRequestValue(piece.substr(eq + 1)));
        }
        start = end + 1;
    }
}

TRequestTarget SplitRequestTarget(std::string_view target) {
    // An absolute-form target ("http://host/path") carries the path after its authority.
    std::size_t scheme = target.find("://");
    std::size_t firstDelimiter = target.find_first_of("/?#");
    if (scheme != std::string_view::npos && firstDelimiter == scheme + 1) {
        std::size_t pathStart = target.find_first_of("/?#", scheme + 3);
        target = pathStart == std::string_view::npos ? std::string_view() : target.substr(pathStart);
    }
    std::size_t hash = target.find('#');
    if (hash != std::string_view::npos) target = target.substr(0, hash);
    TRequestTarget result;
    std::size_t question = target.find('?');
    std::string_view rawPath = target.substr(0, question);
    // The query stays encoded; DecodeFormPairs decodes each name and value later.
    if (question != std::string_view::npos) result.Query = std::string(target.substr(question + 1));
    result.Path = DecodeRequestValue(rawPath, false);
    return result;
}

bool IsFormContentType(std::string_view contentType) {
    const std::string lowered = LowerAscii(contentType);
    std::size_t first = lowered.find_first_not_of(" \t");
    if (first == std::string::npos) return true;
    // A prefix test of the 33 characters, so a type followed by "; charset=..." still matches; an
    // empty or blank type counts as form.
    return lowered.compare(first, 33, "application/x-www-form-urlencoded") == 0;
}

TBodyReadResult ReadLimitedBody(std::istream& in, long long declaredLength, std::size_t limit, std::string& body) {
    body.clear();
    if (declaredLength > static_cast<long long>(limit)) return TBodyReadResult::TooLarge;
    // An unknown length reads up to limit + 1 bytes, just enough to spot an overlong body: with a
    // limit of 1048576, reading 1048577 bytes gives TooLarge.
    std::size_t wanted = declaredLength >= 0 ? static_cast<std::size_t>(declaredLength) : limit + 1;
    char buffer[8192];
    while (body.size() < wanted && in) {
        std::size_t chunk = std::min(sizeof buffer, wanted - body.size());
        in.read(buffer, static_cast<std::streamsize>(chunk));
        std::streamsize got = in.gcount();
        // A stream that ends early stops the loop, and a body shorter than declared is still Ok.
        if (got <= 0) break;
        body.append(buffer, static_cast<std::size_t>(got));
    }
    return body.size() > limit ? TBodyReadResult::TooLarge : TBodyReadResult::Ok;
}

}  // namespace orvanta
