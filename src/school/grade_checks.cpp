/*
 * Checks a Grade row before it is posted or deleted. The post check first asks the database for a
 * duplicate name. It then uses the in-memory lists for the school system's years and for another
 * grade in the same place. The delete check counts the classes and marks that refer to the grade.
 */
#include "school/grade_checks.h"

#include <climits>

#include "school/check_queries.h"

namespace orvanta {

TRowVerdict CheckGradePost(TDBOrvanta& db, const TDomainLists& lists, const TEditedRow& row) {
    const long long key = row.Integer("GradeID");
    if (row.IsEmpty("Name")) return "年级名称不能为空。";
    if (NameTakenByOther(db, "Grade", "GradeID", "Name", row.Text("Name"), key)) return "年级名称已经存在。";
    const long long schoolSystemId = row.Integer("SchoolSystemID");
    if (schoolSystemId < 1) return "请选择学制。";

    const auto schoolSystems = lists.SchoolSystems.Get();
    const TSchoolSystem* schoolSystem =
        schoolSystemId <= INT_MAX ? schoolSystems->FindByID(static_cast<int>(schoolSystemId)) : nullptr;
    if (!schoolSystem) return std::nullopt;
    const long long viewIndex = row.Integer("ViewIndex");
    if (viewIndex < 1) return "序号必须大于0。";
    // With a six-year system, ViewIndex 7 is rejected and 1 through 6 go on to the slot check.
    if (viewIndex > schoolSystem->Years)
        return "序号不能大于学制年限【" + std::to_string(schoolSystem->Years) + "】。";
    // Years is an int, so the place fits one too; a key outside int can be no grade of the list.
    const int gradeId = key >= INT_MIN && key <= INT_MAX ? static_cast<int>(key) : 0;
    // viewIndex fits an int here, since it lies between 1 and Years.
    if (lists.Grades.Get()->SlotTakenByOther(schoolSystem->SchoolSystemID, static_cast<int>(viewIndex),
                                             gradeId))
        return "序号已经存在。";
    return std::nullopt;
}

TRowVerdict CheckGradeDelete(TDBOrvanta& db, const TEditedRow& row) {
    const long long key = row.Integer("GradeID");
    if (key < 1) return std::nullopt;  // never stored: nothing can refer to it
    // A failed count reads as 0, so a grade whose references cannot be counted is let through.
    if (CountOrZero(db, "select count(*) from Class where GradeID=?1", {SqlInt(key)}) > 0)
        return "该年级与班级数据存在关联。";
    if (CountOrZero(db, "select count(*) from Mark where GradeID=?1", {SqlInt(key)}) > 0)
        return "该年级与评分数据存在关联。";
    return std::nullopt;
}

}  // namespace orvanta
