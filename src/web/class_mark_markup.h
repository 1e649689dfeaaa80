// Markup pieces of the class mark page: score choices, image buttons, the score-detail pop-up and
// the escaping of database names for the places the page puts them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "school/scoring_form.h"
#include "web/fragment_markup.h"

namespace orvanta {

// "<option ...>" for every value Min, Min+Step, ... up to Max, labelled "v-tag" when the value has a
// non-empty tag; the value whose text equals selectedValue gets "selected=true". A step below 1
// lists every whole value of the range, as the score check accepts them all for such a scheme.
// anySelected tells whether one value was preselected.
std::string ScoreOptions(const TScoreScale& scale, std::string_view selectedValue,
                         bool* anySelected = nullptr);

// A class caption (CR LF between grade and name) as HTML: escaped, line break as <br>.
std::string CaptionHtml(std::string_view caption);
// Text placed into a single-quoted JavaScript string that itself sits in a double-quoted HTML
// attribute: backslash, quotes and line ends escaped for the script, then HTML-escaped.
std::string JsStringInAttribute(std::string_view text);
// Plain text (a name or a caption) for the HTML title the pop-up shows, placed into such a script
// string: each line escaped for HTML and then for the string and the attribute, lines joined by <br>.
std::string TitleTextInAttribute(std::string_view text);

// The hidden pop-up in which the rules of a detailed category are scored one by one.
std::string ScoreDetailPopup(const std::vector<TScoringRule>& rules, int width);

}  // namespace orvanta
