#include "school/score_scheme_checks.h"

#include <climits>

#include "base/text_helpers.h"
#include "school/check_queries.h"

namespace orvanta {

TRowVerdict CheckScoreSchemePost(TDBOrvanta& /*db*/, TEditedRow& row) {
    if (row.Integer("Step") <= 0) row.Set("Step", TQueryValue::Integer(1));
    const long long min = row.Integer("Min");
    const long long max = row.Integer("Max");
    const long long step = row.Integer("Step");

    if (row.IsEmpty("Name")) return "评分方案名称不能为空。";
    if (min > max) return "分数值域有误。";
    if (step > max) return "步长不能大于最大值。";
    if (max % step != 0) return "最大值必须被步长整除。";
    if (!row.IsEmpty("Tag")) {
        // Max - Min in unsigned arithmetic: exact for Min <= Max over the whole 64-bit range.
        const unsigned long long span =
            static_cast<unsigned long long>(max) - static_cast<unsigned long long>(min);
        const unsigned long long steps = span / static_cast<unsigned long long>(step);
        const std::size_t labels = SplitByChar(row.Text("Tag"), kListSeparator).size();  // at least 1
        if (labels == 0 || labels - 1 != steps)
            return "标签数不等于" +
                   (steps < ULLONG_MAX ? std::to_string(steps + 1) : "18446744073709551616") + "。";
    }
    return std::nullopt;
}

TRowVerdict CheckScoreSchemeDelete(TDBOrvanta& db, const TEditedRow& row) {
    const long long key = row.Integer("ScoreSchemeID");
    if (key < 1) return std::nullopt;  // never stored: nothing can refer to it
    if (CountOrZero(db, "select count(*) from Category where ScoreSchemeID=?1", {SqlInt(key)}) > 0)
        return "该评分标准与评分项目数据存在关联。";
    // A detail rule shows its input by its own scheme; without it the scoring page loses the rule's range.
    if (CountOrZero(db, "select count(*) from ScoreStandard where ScoreSchemeID=?1", {SqlInt(key)}) > 0)
        return "该评分标准与评分细则数据存在关联。";
    return std::nullopt;
}

}  // namespace orvanta
