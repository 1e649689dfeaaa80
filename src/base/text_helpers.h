// Shared text routines: integer tests, splitting, replacing, escaping for SQL/HTML/JSON,
// the backtick list format and the word lists used to screen submitted text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// The separator of every stored list (a user's classes, a scheme's labels, a mark's details).
inline constexpr char kListSeparator = '`';

// True for a whole number that fits 64 bits: optional leading blanks, optional sign, then decimal
// digits or a hexadecimal number introduced by "$", "x" or "0x"; nothing may follow.
[[nodiscard]] bool IsInteger(std::string_view text);
// Lenient conversions: a text that is not a number gives the fallback.
long long ToInt64(std::string_view text, long long fallback = 0);
int ToInt(std::string_view text, int fallback = 0);

std::string Trim(std::string_view text);

// Letter case of ASCII letters only (names of routes, keys, columns, parameters); other bytes stay.
std::string LowerAscii(std::string_view text);
std::string UpperAscii(std::string_view text);
[[nodiscard]] bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
// Value of one hexadecimal digit, -1 for any other character.
int HexDigitValue(char c);

// General splitter; quoted stretches ('...' or "...") never split. Returns the number of items added.
int SplitText(std::string_view separators, std::string_view whiteSpace, std::string_view text,
              std::vector<std::string>& items);
std::vector<std::string> SplitByChar(std::string_view text, char separator);

// Replaces every occurrence of pattern, case-sensitively, without overlapping matches.
std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement);
void ReplaceAllInPlace(std::string& text, std::string_view pattern, std::string_view replacement);

// Cuts source at the first delimiter: head gets what stands before it; with remove the source keeps
// only what follows the delimiter (or becomes empty when there is none).
void CutHead(std::string& source, std::string_view delimiter, bool remove, std::string& head,
             bool caseSensitive);

std::string QuoteSql(std::string_view text);         // " -> ""
std::string EscapeHtmlText(std::string_view text);   // " -> \" then CR LF -> <br>
// " -> \" then <br> (any case) -> \n; < > & as \u003c \u003e \u0026.
std::string EscapeJsonText(std::string_view text);
// Standard escaping of values placed into HTML text or attributes: & < > " '
std::string HtmlEscape(std::string_view text);
// Raw text to the content of a JSON string: what EscapeJsonText does (quotes escaped, <br> in any
// letter case to \n, < > & as \u003c \u003e \u0026) plus backslashes and control characters, so the
// result is always valid JSON and never holds markup.
std::string JsonStringContent(std::string_view text);

// Deletes every file of folder whose name matches mask (* and ?); failures are skipped.
void DeleteFilesByMask(const std::string& folder, const std::string& mask);
[[nodiscard]] bool MatchesMask(std::string_view name, std::string_view mask);

// 32 upper-case hexadecimal digits from a cryptographic random source.
std::string NewGuidText();

// Shortest text that reads back as the same double: plain decimals in the everyday range ("8.5", "9",
// "-3", "1000000"), exponent form only below 1e-4 or from 1e15 on.
std::string FloatToText(double value);
// Number formatted like the pattern "0.##": at most two decimals, no trailing zeros.
std::string FormatHundredths(double value);

extern const std::vector<std::string> SqlKeywords;    // 13 entries
extern const std::vector<std::string> ReservedWords;  // 44 entries

}  // namespace orvanta
