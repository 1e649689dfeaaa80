// The main database object: its construction and the loaders of the in-memory master data.
#include "storage/orvanta_db.h"

#include <algorithm>
#include <cstdint>

#include "base/text_helpers.h"

namespace orvanta {

namespace {

// Keeps the low 32 bits of the 64-bit column value, read as signed: 4294967295 becomes -1 and
// 4294967296 becomes 0.
int Int32(const TSQLiteTable& table, std::string_view column) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(table.Integer(column))));
}

// Only the low byte counts, so 1 is true and 256 is false.
bool Flag(const TSQLiteTable& table, std::string_view column) { return (table.Integer(column) & 0xFF) != 0; }

// Runs query and calls fill for every row; a failed query is logged and behaves like an empty result.
// Deliberately the logging form: the domain-list loaders and the console's selectors are documented
// to load an empty list from a file that lacks a table, so that start-up goes on and the console
// still opens to repair the file.
template <typename Fill>
void ForEachRow(TSqliteDataBase& db, const std::string& sql, Fill fill) {
    // A failed query has already been logged and yields nullptr here, so fill is never called.
    auto table = db.QuerySafe(sql);
    if (!table) return;
    for (table->Rewind(); !table->AtEnd(); table->MoveNext()) fill(*table);
}

}  // namespace

// WAL from the first statement on, so the schema, the demo school and every mark are committed the
// same durable way. A file that cannot switch (a read-only copy, a file system without shared memory)
// is logged and used in its own journal mode, still with full synchronous commits.
TDBOrvanta::TDBOrvanta(const std::string& fileName, const std::string& key, TLogFile* log)
    : TSqliteDataBase(fileName, 1000, kLockName, key, log) {
    try {
        SwitchToWal();
    } catch (const std::exception& error) {
        LogError(error.what());
    }
}

// The school systems are ordered by ViewIndex, then by Name with the chinese_asc collation. A
// failed query gives an empty list, which is still returned and published.
std::shared_ptr<const TSchoolSystemList> TDBOrvanta::LoadSchoolSystems() {
    auto list = std::make_shared<TSchoolSystemList>();
    // The brace order must follow the field order of TSchoolSystem: ID, Name, Years, ViewIndex,
    // Visibled.
    ForEachRow(*this, "select * from SchoolSystem order by ViewIndex,Name COLLATE chinese_asc", [&](auto& t) {
        list->Add({Int32(t, "SchoolSystemID"), t.Text("Name"), Int32(t, "Years"), Int32(t, "ViewIndex"),
                   Flag(t, "Visibled")});
    });
    return list;
}

std::shared_ptr<const TGradeList> TDBOrvanta::LoadGrades() {
    auto list = std::make_shared<TGradeList>();
    ForEachRow(*this, "select * from Grade order by SchoolSystemID,ViewIndex", [&](auto& t) {
        list->Add({Int32(t, "GradeID"), t.Text("Name"), Int32(t, "SchoolSystemID"), Int32(t, "ViewIndex"),
                   Flag(t, "Visibled")});
    });
    return list;
}

// Only active classes are loaded, ordered by grade and then by number; the two name fields start
// empty and are filled below.
std::shared_ptr<const TClassList> TDBOrvanta::LoadClasses() {
    auto list = std::make_shared<TClassList>();
    ForEachRow(*this,
               "select ClassID,Name,GradeID,NO,StudentNumber,MasterID,MonitorID from Class where Actived=1 order by "
               "GradeID,NO",
               [&](auto& t) {
                   TClass item{Int32(t, "ClassID"),       t.Text("Name"),         Int32(t, "GradeID"),
                               Int32(t, "NO"),            Int32(t, "StudentNumber"), Int32(t, "MasterID"),
                               Int32(t, "MonitorID"),     {},                     {}};
                   list->Add(std::move(item));
               });
    // The user names are read after the class query has been read completely. A name that cannot be
    // read is logged and left empty, as the list loaders do with a whole list.
    for (TClass& item : list->Items()) {
        // Two extra queries run per class, so N classes cost 2N+1 queries in all.
        item.MasterName = QueryTextSafe("select Name from User where UserID=" + std::to_string(item.MasterID));
        item.MonitorName = QueryTextSafe("select Name from User where UserID=" + std::to_string(item.MonitorID));
    }
    return list;
}

// The SQL has no ORDER BY; the in-memory stable sort orders by id and keeps duplicate ids in query
// order.
std::shared_ptr<const TScoreSchemeList> TDBOrvanta::LoadScoreSchemes() {
    auto list = std::make_shared<TScoreSchemeList>();
    ForEachRow(*this, "select * from ScoreScheme", [&](auto& t) {
        list->Add({Int32(t, "ScoreSchemeID"), t.Text("Name"), Int32(t, "ControlType"), Int32(t, "Min"),
                   Int32(t, "Max"), Int32(t, "Step"), t.Text("Tag"), t.Text("Note")});
    });
    std::stable_sort(list->Items().begin(), list->Items().end(),
                     [](const TScoreScheme& a, const TScoreScheme& b) { return a.ScoreSchemeID < b.ScoreSchemeID; });
    return list;
}

std::shared_ptr<const TCategoryList> TDBOrvanta::LoadCategories() {
    auto list = std::make_shared<TCategoryList>();
    // Visibled desc puts the visible categories ahead of the hidden ones before ViewIndex and Name
    // apply.
    ForEachRow(*this, "select * from Category order by Visibled desc,ViewIndex,Name COLLATE chinese_asc", [&](auto& t) {
        list->Add({Int32(t, "CategoryID"), Int32(t, "ParentID"), t.Text("Name"), Int32(t, "ScoreSchemeID"),
                   Int32(t, "ViewIndex"), Flag(t, "Detailed"), Flag(t, "Optional"), Flag(t, "Visibled")});
    });
    return list;
}

std::shared_ptr<const TScoreStandardList> TDBOrvanta::LoadScoreStandards() {
    auto list = std::make_shared<TScoreStandardList>();
    ForEachRow(*this, "select * from ScoreStandard order by CategoryID,ViewIndex,ScoreStandardID;", [&](auto& t) {
        list->Add({Int32(t, "ScoreStandardID"), Int32(t, "CategoryID"), Int32(t, "ScoreSchemeID"), t.Text("Note"),
                   Int32(t, "ViewIndex")});
    });
    return list;
}

// Each list is published as soon as it is loaded, so between two Set calls a reader may see, for
// example, new grades alongside old classes.
void TDBOrvanta::LoadDomainLists(TDomainLists& lists) {
    lists.ScoreSchemes.Set(LoadScoreSchemes());
    lists.Grades.Set(LoadGrades());
    lists.Classes.Set(LoadClasses());
    lists.SchoolSystems.Set(LoadSchoolSystems());
    lists.Categories.Set(LoadCategories());
    lists.ScoreStandards.Set(LoadScoreStandards());
}

// This uses the raising Query, so errors reach the caller. AnnualID is reset to 0 first so that 0
// signals no row; on a miss every other field keeps its earlier value.
void TDBOrvanta::LoadAnnual(int annualId, TAnnualData& record) {
    record.AnnualID = 0;
    auto table = Db_->Query("select * from Annual where AnnualID=" + std::to_string(annualId));
    if (table->RowCount() == 0) return;
    // A Julian day J is the date-time J - 2415018.5; a NULL date reads 0 and so lies before every real date.
    auto serial = [&](std::string_view column) { return table->Float(column) - 2415018.5; };
    record.AnnualID = Int32(*table, "AnnualID");
    record.Name = Trim(table->Text("Name"));
    // For example, a stored Julian day of 2451544.5 gives the serial 36526.0.
    record.Term1StartDate = serial("Term1StartDate");
    record.Term1EndDate = serial("Term1EndDate");
    record.Term2StartDate = serial("Term2StartDate");
    record.Term2EndDate = serial("Term2EndDate");
    record.Term1AM = Trim(table->Text("Term1AM"));
    record.Term1PM = Trim(table->Text("Term1PM"));
    record.Term2AM = Trim(table->Text("Term2AM"));
    record.Term2PM = Trim(table->Text("Term2PM"));
}

// With safe set, errors are logged and queries yield nullptr or "" instead of raising. ClassID is
// reset to 0 so a missing class can be detected, but the other fields are then left as they were.
void TDBOrvanta::LoadClassData(int classId, bool safe, TClassData& record) {
    auto query = [&](const std::string& sql) { return safe ? QuerySafe(sql) : Db_->Query(sql); };
    auto queryText = [&](const std::string& sql) { return safe ? QueryTextSafe(sql) : Db_->QueryText(sql); };

    record.ClassID = 0;
    if (auto t = query("select * from Class where ClassID=" + std::to_string(classId)); t && t->RowCount() > 0) {
        record.ClassID = Int32(*t, "ClassID");
        record.GradeID = Int32(*t, "GradeID");
        record.KeyWord = Trim(t->Text("KeyWord"));
        record.NO = Int32(*t, "NO");
        record.Name = Trim(t->Text("Name"));
        record.StudentNumber = Int32(*t, "StudentNumber");
        record.MasterID = Int32(*t, "MasterID");
        record.MonitorID = Int32(*t, "MonitorID");
        record.Note = Trim(t->Text("Note"));
        record.Misc = Trim(t->Text("Misc"));
        record.Actived = Flag(*t, "Actived");
    }
    // The caption is built from record.GradeID and NO even when no class row was found. For
    // example, grade 初二 with NO 4 gives 初二(4)班.
    record.Caption = queryText("select Name from Grade where GradeID=" + std::to_string(record.GradeID)) + "(" +
                     std::to_string(record.NO) + ")班";
    // The contact uses Name, or UserName if Name is empty, followed by Phone, QQ and EMail,
    // separated by two spaces. Trimming after each step means an empty part leaves no gap:
    // UserName "li", Phone "138" and the rest empty give "li  138". A user id with no row gives
    // "".
    auto contact = [&](int userId) {
        auto t = query("select * from User where UserID=" + std::to_string(userId));
        if (!t || t->RowCount() == 0) return std::string();
        std::string text = t->Text("Name");
        if (text.empty()) text = t->Text("UserName");
        text = Trim(text + "  " + t->Text("Phone"));
        text = Trim(text + "  " + t->Text("QQ"));
        text = Trim(text + "  " + t->Text("EMail"));
        return Trim(text);
    };
    record.MasterContact = contact(record.MasterID);
    record.MonitorContact = contact(record.MonitorID);
}

// Only fields with content produce a line; the short-name line needs NO > 0, because the caption
// means nothing without a number.
std::vector<std::string> TDBOrvanta::ClassDataLines(const TClassData& record) {
    std::vector<std::string> lines;
    if (record.NO > 0) lines.push_back("【班级简称】" + record.Caption);
    if (!record.Name.empty()) lines.push_back("【班级名称】" + record.Name);
    if (record.StudentNumber > 0) lines.push_back("【班级人数】" + std::to_string(record.StudentNumber));
    if (!record.MasterContact.empty()) lines.push_back("【班 主 任】" + record.MasterContact);
    if (!record.MonitorContact.empty()) lines.push_back("【班    长】" + record.MonitorContact);
    if (!record.Note.empty()) lines.push_back("【班级备注】" + record.Note);
    return lines;
}

// Only visible grades are listed, as (GradeID, Name) pairs in school-system and slot order.
std::vector<std::pair<int, std::string>> TDBOrvanta::GradeComboItems() {
    std::vector<std::pair<int, std::string>> items;
    ForEachRow(*this, "select GradeID,Name from Grade where Visibled=1 order by SchoolSystemID,ViewIndex,GradeID",
               [&](auto& t) { items.emplace_back(Int32(t, "GradeID"), t.Text("Name")); });
    return items;
}

// Only leaf categories appear, meaning no category names them as parent. A category whose Visibled
// is not 1 gets a trailing "*" so it still shows up, but marked.
std::vector<std::pair<int, std::string>> TDBOrvanta::CategoryTabItems() {
    std::vector<std::pair<int, std::string>> items;
    ForEachRow(*this,
               "select CategoryID,Name,Visibled from Category where CategoryID not in (select ParentID from Category) "
               "order by Visibled desc,ViewIndex,CategoryID",
               [&](auto& t) {
                   items.emplace_back(Int32(t, "CategoryID"),
                                      t.Text("Name") + (t.Integer("Visibled") != 1 ? "*" : ""));
               });
    return items;
}

// The ids are collected first, so every update runs after the class query has been fully read. A
// class whose grade or school system is missing from the given lists is skipped. Each update
// commits on its own, so a failure leaves the earlier moves in place and only makes the result
// false.
bool TDBOrvanta::PromoteClasses(const TGradeList& grades, const TSchoolSystemList& schoolSystems) {
    struct Move {
        int ClassID, GradeID;
    };
    std::vector<Move> classes;
    bool allMoved = true;
    ForEachRow(*this, "select * from Class where Actived=1",
               [&](auto& t) { classes.push_back({Int32(t, "ClassID"), Int32(t, "GradeID")}); });
    for (const Move& item : classes) {
        const TGrade* grade = grades.FindByID(item.GradeID);
        if (!grade) continue;
        const TSchoolSystem* system = schoolSystems.FindByID(grade->SchoolSystemID);
        if (!system) continue;
        const int next = grade->ViewIndex + 1;
        // With Years 3, a class in the grade at ViewIndex 3 has next 4 and is deactivated, while
        // one at ViewIndex 1 moves to the grade at ViewIndex 2. If no grade holds the next slot,
        // the class stays where it is.
        if (next > system->Years) {
            if (!ExecuteSafe("Update Class set Actived=0 where ClassID=" + std::to_string(item.ClassID) + ";"))
                allMoved = false;
        } else if (int target = grades.GradeAt(grade->SchoolSystemID, next); target > 0) {
            if (!ExecuteSafe("Update Class set GradeID=" + std::to_string(target) + " where ClassID=" +
                             std::to_string(item.ClassID) + ";"))
                allMoved = false;
        }
    }
    return allMoved;
}

}  // namespace orvanta
