/*
 * Builds the weekly table in one read transaction: the leaf categories, the visible grades, the
 * term and week that hold the date, then one row per active class of the chosen grade, filled from
 * that week's marks. A category or grade id of 0 becomes the first one listed. The chosen
 * category's visibility, together with the reader's rights, decides which rows are masked.
 */
#include "school/weekly_table.h"

#include <optional>

#include "storage/read_transaction.h"

namespace orvanta {

TWeeklyTable ReadWeeklyTable(TSchoolContext& school, const TUserRights& rights, int categoryId, int gradeId,
                             const TDate& date) {
    TWeeklyTable table;
    table.Date = date;
    table.Monday = date.Monday();
    table.DayCount = school.DaysPerWeek();

    TReadTransaction transaction(school.Db);
    TSQLite3DB& db = transaction.Connection();

    // Leaf categories only: a parent category is a heading, not something scored.
    std::optional<bool> categoryVisible;
    // Visible categories are read in the first pass, so a categoryId of 0 takes the first visible
    // leaf, or the first hidden one only when no leaf is visible.
    for (int visible = 1; visible >= 0; --visible) {
        auto rows = db.Query("select CategoryID,Name,Optional from Category where Visibled=" + std::to_string(visible) +
                             " and CategoryID not in (select ParentID from Category) order by ViewIndex,CategoryID;");
        for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) {
            const int id = static_cast<int>(rows->ReadInteger(0));
            if (categoryId == 0) categoryId = id;
            if (id == categoryId) {
                table.PerPeriod = rows->ReadInteger(2) != 0;
                categoryVisible = visible == 1;
            }
            table.Categories.push_back({id, rows->ReadTextOrEmpty(1), visible == 1});
        }
    }
    table.CategoryID = categoryId;
    // categoryVisible stays empty when the id is not among the leaves. The lookup runs only for a
    // restricted reader, because MarksWithheld is false for anyone else.
    if (!categoryVisible && rights.Restricted()) {
        // A heading category is no choice, but its marks are as hidden as the category; an id that
        // names no category hides nothing.
        auto row = db.Query("select Visibled from Category where CategoryID=?", {SqlInt(categoryId)});
        categoryVisible = !row->Rewind() || row->ReadInteger(0) != 0;
    }

    {
        auto rows = db.Query(
            "select GradeID,Name from Grade where Visibled=1 order by SchoolSystemID,ViewIndex,Name COLLATE "
            "chinese_asc,GradeID");
        for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) {
            const int id = static_cast<int>(rows->ReadInteger(0));
            if (gradeId == 0) gradeId = id;
            if (id == gradeId) table.GradeName = rows->ReadTextOrEmpty(1);
            table.Grades.push_back({id, rows->ReadTextOrEmpty(1)});
        }
    }
    table.GradeID = gradeId;

    table.Term = FindSchoolTerm(db, date);
    // ChosenWeek keeps its 0 when the date lies in no term.
    if (table.Term.TermNumber != 0) table.ChosenWeek = table.Term.WeekOf(date);

    // The marks are read once for the whole grade before the class loop, then picked out per class
    // and day.
    const TWeekMarks marks = ReadWeekMarks(db, categoryId, gradeId, table.Monday, table.DayCount);
    auto rows = db.Query("select ClassID,NO,Name from Class where Actived=1 and GradeID=" + std::to_string(gradeId) +
                         " order by GradeID,NO,Name COLLATE chinese_desc,ClassID;");
    for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) {
        TWeeklyTableRow row;
        row.ClassID = static_cast<int>(rows->ReadInteger(0));
        row.NO = rows->ReadInteger(1);
        row.Name = rows->ReadTextOrEmpty(2);
        row.Days.resize(static_cast<std::size_t>(table.DayCount));
        // value_or(true) covers an unrestricted reader whose category was no leaf and so was never
        // looked up. That reader sees everything anyway.
        row.Masked = MarksWithheld(rights, categoryVisible.value_or(true), row.ClassID);
        if (!row.Masked)
            for (int p = 0; p < table.DayCount; ++p)
                for (const TMarkEntry& mark : marks.Day(row.ClassID, p))
                    if (CountsForCategory(table.PerPeriod, mark.Period))
                        row.Days[static_cast<std::size_t>(p)].push_back(mark);
        table.Rows.push_back(std::move(row));
    }
    transaction.Commit();
    return table;
}

}  // namespace orvanta
