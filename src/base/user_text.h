// Checks of the texts people type into their account: user names, free-text fields, e-mail addresses
// and dates as the site's script checks them. Character classes come from ICU, so they follow the
// Unicode tables rather than byte ranges.
// Thread-safety: plain functions; ICU's normalizer they use is immutable and shared.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/dates.h"

namespace orvanta {

inline constexpr std::size_t kMinUserNameLength = 2;
inline constexpr std::size_t kMaxUserNameLength = 20;

// Code points of a well-formed UTF-8 text; nothing for malformed UTF-8.
[[nodiscard]] std::optional<std::size_t> CodePointCount(std::string_view text);

// A user name a new account may take: 2 to 20 characters, each a Latin letter, a decimal digit, ".",
// "_", "-" or a CJK ideograph. Letters of other scripts stay out, so that no name can pass for
// another one by look-alike letters (Cyrillic "а" for Latin "a").
[[nodiscard]] bool IsUserNameText(std::string_view name);

// The form two user names are compared in: Unicode compatibility forms unified and case folded
// (NFKC_Casefold), so "Admin", "ADMIN" and the full-width "ａｄｍｉｎ" are one name. Malformed UTF-8
// is compared as it is.
std::string UserNameKey(std::string_view name);

// True when the whole name, compared as UserNameKey does, is one of the reserved words of more than
// one character (administrator and anonymous in both languages, the SQL keywords).
[[nodiscard]] bool IsReservedUserName(std::string_view name);

// True for malformed UTF-8 or any control character (Unicode general category Cc); with
// allowLineBreaks, CR, LF and TAB are allowed.
[[nodiscard]] bool HasControlCharacters(std::string_view text, bool allowLineBreaks);

// The e-mail address pattern of the site's script: word characters in dot-, plus- or dash-separated
// runs, "@", and a domain with at least one dot.
[[nodiscard]] bool IsEmailText(std::string_view text);

// A date as the site's script accepts it: yyyy-M-d (month and day with or without a leading zero),
// a real calendar day, year 100 or later.
std::optional<TDate> ParseClientDate(std::string_view text);

// The text with control characters replaced by "?" and cut to at most maxBytes (whole characters),
// for quoting something a client sent in a log line.
std::string LogSafeText(std::string_view text, std::size_t maxBytes = 60);

}  // namespace orvanta
