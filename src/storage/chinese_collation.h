// Chinese (pinyin) ordering of UTF-8 text, the order behind the chinese_asc / chinese_desc collations.
#pragma once

#include <string_view>

namespace orvanta {

// Three-way comparison of two UTF-8 texts in the order of the "zh" locale: -1, 0 or 1. A comparison
// the collator cannot make counts as "less".
int CompareChinese(std::string_view left, std::string_view right);

}  // namespace orvanta
