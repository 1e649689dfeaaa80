/*
 * Checks a Category row before it is posted (it needs a name and a chosen score scheme) and before
 * it is deleted (no mark or detail rule may refer to it).
 */
#include "school/category_checks.h"

#include "school/check_queries.h"

namespace orvanta {

TRowVerdict CheckCategoryPost(TDBOrvanta& /*db*/, const TEditedRow& row) {
    if (row.IsEmpty("Name")) return "评分项目名称不能为空。";
    if (row.Integer("ScoreSchemeID") < 1) return "请选择评分标准。";
    return std::nullopt;
}

TRowVerdict CheckCategoryDelete(TDBOrvanta& db, const TEditedRow& row) {
    const long long key = row.Integer("CategoryID");
    if (key < 1) return std::nullopt;  // never stored: nothing can refer to it
    // A count that fails reads as 0, so the delete is let through when the database cannot be
    // asked.
    if (CountOrZero(db, "select count(*) from Mark where CategoryID=?1", {SqlInt(key)}) > 0)
        return "该评分项目与评分数据存在关联。";
    if (CountOrZero(db, "select count(*) from ScoreStandard where CategoryID=?1", {SqlInt(key)}) > 0)
        return "该评分项目与评分细则数据存在关联。";
    return std::nullopt;
}

}  // namespace orvanta
