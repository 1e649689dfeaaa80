// Request input as the handlers see it: the decoded document path and the name=value pairs of the
// query string and of a form-encoded body. Values go through DecodeRequestValue because the client
// script encodes with escape(), whose %uXXXX form generic form parsers refuse.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

#include "web/request_params.h"

namespace orvanta {

// Request bodies larger than this are refused without being read.
inline constexpr std::size_t kMaxRequestBody = 1024 * 1024;

// Splits "a=1&b=2" and adds each decoded pair in order; a piece without "=" is a name with an
// empty value, empty pieces are skipped.
void DecodeFormPairs(std::string_view encoded, TRequestParams& params);

// The raw request target split into its percent-decoded path and its raw query.
// Thread-safety: a plain value.
struct TRequestTarget {
    std::string Path;
    std::string Query;
};
TRequestTarget SplitRequestTarget(std::string_view target);

// True for the form content type (and for a body without any content type, as browsers never
// send one for a form but simple clients sometimes do).
[[nodiscard]] bool IsFormContentType(std::string_view contentType);

enum class TBodyReadResult { Ok, TooLarge };
// Reads a body of the declared length (-1 when unknown, e.g. chunked) up to limit bytes.
// TooLarge when the declared length or the data exceeds the limit; body then holds a prefix only.
[[nodiscard]] TBodyReadResult ReadLimitedBody(std::istream& in, long long declaredLength, std::size_t limit, std::string& body);

}  // namespace orvanta
