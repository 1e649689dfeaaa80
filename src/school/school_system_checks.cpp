/*
 * Judges an edited SchoolSystem row before it is posted or deleted, returning the reason to refuse
 * it or nothing to let it through.
 */
#include "school/school_system_checks.h"

#include "school/check_queries.h"

namespace orvanta {

TRowVerdict CheckSchoolSystemPost(TDBOrvanta& db, const TEditedRow& row) {
    if (row.IsEmpty("Name")) return "学制名称不能为空。";
    // The row's own id goes along so that its stored self is not taken as another row holding the
    // name.
    if (NameTakenByOther(db, "SchoolSystem", "SchoolSystemID", "Name", row.Text("Name"),
                         row.Integer("SchoolSystemID")))
        return "学制名称已经存在。";
    if (row.Integer("Years") < 1) return "学制年限必须大于0。";
    return std::nullopt;
}

TRowVerdict CheckSchoolSystemDelete(TDBOrvanta& db, const TEditedRow& row) {
    const long long key = row.Integer("SchoolSystemID");
    if (key < 1) return std::nullopt;  // never stored: nothing can refer to it
    if (CountOrZero(db, "select count(*) from Grade where SchoolSystemID=?1", {SqlInt(key)}) > 0)
        return "该学制与年级数据存在关联。";
    return std::nullopt;
}

}  // namespace orvanta
