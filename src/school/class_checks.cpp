#include "school/class_checks.h"

#include "school/check_queries.h"
#include "storage/domain.h"

namespace orvanta {

namespace {

// Whether any user's class list names the class. The lists are read item by item as every reader
// of ClassList reads them (TIntList), so "12" never matches inside "112" and any spelling the readers
// take for the key counts. A failed read counts as no user, as a failed count would.
bool InSomeClassList(TDBOrvanta& db, long long classId) {
    TSQLite3DB& connection = db.Connection();
    try {
        TConnectionLockGuard lock(connection);
        auto table =
            connection.Query("select ClassList from User where ClassList is not null and ClassList<>''");
        for (table->Rewind(); !table->AtEnd(); table->MoveNext()) {
            const TIntList classes(table->ReadTextOrEmpty(0), false);
            for (int item : classes.Items())
                if (item == classId) return true;
        }
    } catch (const ESQLite3& error) {
        db.LogError(error.what());
    }
    return false;
}

}  // namespace

TRowVerdict CheckClassPost(TDBOrvanta& db, const TEditedRow& row) {
    if (row.IsEmpty("Name")) return "班级名称不能为空。";
    if (NameTakenByOther(db, "Class", "ClassID", "Name", row.Text("Name"), row.Integer("ClassID")))
        return "班级名称已经存在。";
    if (row.Integer("GradeID") < 1) return "请选择年级。";
    if (row.Integer("NO") < 1) return "班号不能为空。";
    return std::nullopt;
}

TRowVerdict CheckClassDelete(TDBOrvanta& db, const TEditedRow& row) {
    const long long key = row.Integer("ClassID");
    if (key < 1) return std::nullopt;  // never stored: nothing can refer to it
    if (InSomeClassList(db, key)) return "该班级与用户授权班级数据存在关联。";
    if (CountOrZero(db, "select count(*) from Mark where ClassID=?1", {SqlInt(key)}) > 0)
        return "该班级与评分数据存在关联。";
    return std::nullopt;
}

}  // namespace orvanta
