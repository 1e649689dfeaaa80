/*
 * Judges an edited detail-rule row before it is posted or deleted, returning the reason to refuse
 * it or nothing.
 */
#include "school/score_standard_checks.h"

#include "school/check_queries.h"

namespace orvanta {

TRowVerdict CheckScoreStandardPost(TDBOrvanta& /*db*/, const TEditedRow& row) {
    if (row.Integer("CategoryID") < 1) return "请选择评分项目。";
    if (row.Integer("ScoreSchemeID") < 1) return "请选择评分标准。";
    if (row.IsEmpty("Note")) return "细则内容不能为空。";
    return std::nullopt;
}

TRowVerdict CheckScoreStandardDelete(TDBOrvanta& db, const TEditedRow& row) {
    const long long key = row.Integer("ScoreStandardID");
    if (key < 1) return std::nullopt;  // never stored: no mark can hold a score for it
    // Marks under either the edited row's category or the stored row's count, so changing the
    // category in the editor does not slip past; CategoryID>0 keeps a 0 from matching.
    if (CountOrZero(db,
                    "select count(*) from Mark where CategoryID>0 and (CategoryID=?2 or CategoryID="
                    "(select CategoryID from ScoreStandard where ScoreStandardID=?1))",
                    {SqlInt(key), SqlInt(row.Integer("CategoryID"))}) > 0)
        return "该评分细则所属评分项目已有评分数据，不能删除。";
    return std::nullopt;
}

}  // namespace orvanta
