// The JSON replies of the mobile app: the server version, the weekly marks of a grade, the data of a
// scoring screen and the classes not yet scored on a day. Every value is a JSON string, numbers
// included.
#include <algorithm>
#include <vector>

#include "base/text_helpers.h"
#include "school/app_scoring.h"
#include "school/app_week.h"
#include "school/rights.h"
#include "school/unscored_classes.h"
#include "storage/orvanta_db.h"
#include "web/duty_routes.h"
#include "web/web_service.h"
#include "web/week_view_helpers.h"

namespace orvanta {

namespace {

// "Key":"value" with the value escaped for a JSON string.
std::string Pair(std::string_view key, std::string_view value) {
    // Only the value goes through JsonStringContent; the key is written raw, so every caller here
    // passes plain literal keys.
    std::string text = "\"";
    text += key;
    text += "\":\"";
    text += JsonStringContent(value);
    text += "\"";
    return text;
}

// Numbers are sent as strings too, so 42 gives "Key":"42".
std::string Pair(std::string_view key, long long value) { return Pair(key, std::to_string(value)); }

// Flags travel as the strings "1" and "0".
std::string Flag(bool value) { return value ? "1" : "0"; }

// Joins already built members with commas inside braces; an empty list gives "{}".
std::string ObjectOf(const std::vector<std::string>& pairs) {
    std::string text = "{";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0) text += ",";
        text += pairs[i];
    }
    return text + "}";
}

// Produces a keyed member such as "Key":[...] rather than a bare value, so the result must sit
// inside an enclosing object; an empty list gives "Key":[].
std::string ArrayOf(std::string_view key, const std::vector<std::string>& objects) {
    std::string text = "\"";
    text += key;
    text += "\":[";
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i > 0) text += ",";
        text += objects[i];
    }
    return text + "]";
}

// Every category in list order (hidden ones marked "*").
std::string BuildItemList(const TCategoryList& categories) {
    std::vector<std::string> items;
    for (const TCategory& category : categories) {
        // Entries without a positive id are left out of the list.
        if (category.CategoryID <= 0) continue;
        // A hidden category gets "*" after its name, and its visibility is also sent as its own
        // flag.
        items.push_back(ObjectOf({Pair("CategoryID", category.CategoryID),
                                  Pair("Name", category.Name + (category.Visibled ? "" : "*")),
                                  Pair("ViewIndex", category.ViewIndex), Pair("Detailed", Flag(category.Detailed)),
                                  Pair("Optional", Flag(category.Optional)),
                                  Pair("Visibled", Flag(category.Visibled))}));
    }
    return ArrayOf("ItemList", items);
}

// The visible grades in list order.
std::string BuildGradeList(const TGradeList& grades) {
    std::vector<std::string> items;
    for (const TGrade& grade : grades) {
        // Hidden grades are skipped, so the app only sees the visible ones.
        if (!grade.Visibled) continue;
        items.push_back(
            ObjectOf({Pair("GradeID", grade.GradeID), Pair("Name", grade.Name), Pair("ViewIndex", grade.ViewIndex)}));
    }
    return ArrayOf("GradeList", items);
}

// The score arrives already formatted, because the weekly reply and the scoring reply build it
// differently.
std::string ClassObject(const TClass& item, const std::string& score) {
    return ObjectOf({Pair("ClassID", item.ClassID), Pair("Name", item.Name), Pair("GradeID", item.GradeID),
                     Pair("NO", item.NO), Pair("StudentNumber", item.StudentNumber), Pair("MasterID", item.MasterID),
                     Pair("MonitorID", item.MonitorID), Pair("MasterName", item.MasterName),
                     Pair("MonitorName", item.MonitorName), Pair("Score", score)});
}

std::string BuildScoreSchemeJson(const TScoreSchemeList& schemes, int schemeId) {
    // An id of zero or less, or one not in the list, yields the fixed default scheme: control type
    // 0, range 0 to 100, step 1, empty tag.
    const TScoreScheme* scheme = schemeId > 0 ? schemes.FindByID(schemeId) : nullptr;
    if (!scheme)
        return "\"ScoreScheme\":{\"ScoreSchemeID\":\"0\",\"Name\":\"默认\",\"ControlType\":\"0\",\"Min\":\"0\","
               "\"Max\":\"100\",\"Step\":\"1\",\"Tag\":\"\"}";
    return "\"ScoreScheme\":" +
           ObjectOf({Pair("ScoreSchemeID", scheme->ScoreSchemeID), Pair("Name", scheme->Name),
                     Pair("ControlType", scheme->ControlType), Pair("Min", scheme->Min), Pair("Max", scheme->Max),
                     Pair("Step", scheme->Step), Pair("Tag", scheme->Tag)});
}

// A class caption's line break as the app's other texts carry it.
std::string CaptionText(const std::string& caption) { return ReplaceAll(caption, "\r\n", "\n"); }

std::string UnscoredItemObject(const TDueItem& item) {
    std::vector<std::string> grades;
    for (const TUnscoredGrade& grade : item.Grades) {
        std::vector<std::string> classes;
        for (const TUnscoredClass& entry : grade.Classes)
            classes.push_back(ObjectOf({Pair("ClassID", entry.ClassID), Pair("Name", CaptionText(entry.Name))}));
        grades.push_back(ObjectOf({Pair("GradeID", grade.GradeID), Pair("Name", grade.Name),
                                   Pair("Count", static_cast<long long>(grade.Classes.size())),
                                   ArrayOf("ClassList", classes)}));
    }
    // The item's own Count is sent as stored, while each grade's Count is the number of classes
    // listed under it. The "Optional" key carries PerPeriod.
    return ObjectOf({Pair("CategoryID", item.CategoryID), Pair("Name", item.Name + (item.Visible ? "" : "*")),
                     Pair("Optional", Flag(item.PerPeriod)), Pair("Period", item.Period), Pair("Count", item.Count),
                     ArrayOf("GradeList", grades)});
}

std::string CurrentMarkObject(const TCurrentMark& mark) {
    return ObjectOf({Pair("CategoryID", mark.CategoryID), Pair("Period", mark.Period), Pair("ClassID", mark.ClassID),
                     Pair("Score", mark.Score), Pair("MarkerID", mark.MarkerID), Pair("MarkerName", mark.MarkerName),
                     Pair("MarkDateTime", mark.MarkDateTime)});
}

}  // namespace

std::string TWebService::BuildAppVersion(bool online) {
    // The reply is a numeric code followed directly by the JSON object, as in the other app
    // replies here; online becomes "1" or "0".
    return "105{\"server\":{\"id\":\"Orvanta\",\"online\":\"" + Flag(online) +
           "\",\"advanced\":\"0\",\"version\":\"2.0\"}}";
}

std::string TWebService::BuildAppHome(int userId, const TRequestParams& params) {
    TSchoolContext school = State_.School();
    // A missing CategoryID or GradeID arrives as 0. The user's rights go to ReadAppWeek, which
    // decides what the week holds.
    const TAppWeek week = ReadAppWeek(school, ReadRights(school, userId), static_cast<int>(params.IntValue("CategoryID", 0)),
                                      static_cast<int>(params.IntValue("GradeID", 0)),
                                      PostedDateOrToday(params, "CreateDate"));
    const std::string itemList = BuildItemList(*week.Categories);
    const std::string gradeList = BuildGradeList(*week.Grades);

    std::vector<std::string> weeks;
    int number = 1;
    // Weeks are numbered from 1 in the order WeekMondays returns them.
    for (const TDate& monday : week.Term.WeekMondays())
        weeks.push_back(ObjectOf({Pair("NO", number++), Pair("FirstDate", monday.Iso())}));

    std::vector<std::string> classItems;
    // Builds one score string per class with the days separated by a backquote. In a five-day week
    // with a single mark of 8 on the second day, the result is "`8```".
    for (std::size_t k = 0; k < week.Classes.size(); ++k) {
        std::string score;
        for (int p = 0; p < week.DayCount; ++p) {
            if (p > 0) score += "`";
            // A masked class gets "*" for each day, so its string has the same shape as one
            // holding marks.
            if (week.Masked[k]) {
                score += "*";  // on every day, so that an empty day tells nothing either
                continue;
            }
            const std::vector<TMarkEntry>& marks = week.Days[k][static_cast<std::size_t>(p)];
            if (marks.empty()) continue;
            if (!week.PerPeriod) {
                score += marks.back().Score;  // a later mark of the day replaces an earlier one
                continue;
            }
            // The marks of one per-period day are listed as period-score pairs separated by
            // spaces: periods 1 and 3 scored 8 and 9 give "1-8 3-9".
            for (std::size_t i = 0; i < marks.size(); ++i) {
                if (i > 0) score += ' ';
                score += std::to_string(marks[i].Period) + "-" + marks[i].Score;
            }
        }
        classItems.push_back(ClassObject(week.Classes[k], score));
    }

    // Online is judged from the user id alone, with 1 or more meaning signed in. The members
    // follow in this order: Params, ItemList, GradeList, WeekList, ClassList.
    return "102{\"Params\":" +
           ObjectOf({Pair("UnitName", State_.Layout.UnitName), Pair("Online", Flag(userId >= 1)),
                     Pair("Optional", Flag(week.PerPeriod)), Pair("MaxDayPerWeek", week.DayCount),
                     Pair("DayIndex", week.Date.IsoWeekday()), Pair("WeekIndex", week.WeekIndex)}) +
           "," + itemList + "," + gradeList + "," + ArrayOf("WeekList", weeks) + "," +
           ArrayOf("ClassList", classItems) + "}";
}

std::string TWebService::BuildAppMark(int userId, const TRequestParams& params) {
    const TLayoutSettings& layout = State_.Layout;
    TSchoolContext school = State_.School();
    // A missing Period parameter arrives as 0, like the category and grade ids.
    const TAppScoring screen = ReadAppScoring(school, ReadRights(school, userId), static_cast<int>(params.IntValue("CategoryID", 0)),
                                              static_cast<int>(params.IntValue("GradeID", 0)),
                                              static_cast<int>(params.IntValue("Period", 0)),
                                              PostedDateOrToday(params, "CreateDate"));
    const std::string itemList = BuildItemList(*screen.Categories);
    const std::string gradeList = BuildGradeList(*screen.Grades);

    std::vector<std::string> classItems;
    // Each class is paired with the score string the scoring read already prepared for it.
    for (const TAppClassScore& entry : screen.Classes)
        classItems.push_back(ClassObject(entry.Class, entry.Score));

    // The scheme is looked up in the school's scheme list by the id the screen chose; an unknown
    // id falls back to the default scheme.
    return "104{\"Params\":" +
           ObjectOf({Pair("MaxPeriodPerDay", layout.MaxPeriodPerDay),
                     Pair("Optional", Flag(screen.PerPeriod)), Pair("SubMark", Flag(screen.Detailed))}) +
           "," + itemList + "," + gradeList + "," + BuildScoreSchemeJson(*school.ScoreSchemes, screen.ScoreSchemeID) +
           "," + ArrayOf("ClassList", classItems) + "}";
}

std::string TWebService::BuildAppUnscored(int userId, const TRequestParams& params) {
    TSchoolContext school = State_.School();
    const TUserRights rights = ReadRights(school, userId);
    // Unlike the other app replies, this one refuses a user who is not signed in, answering with
    // the bare code "4050" and no JSON.
    if (!rights.SignedIn()) return "4050";
    const TUnscoredDay day = ReadUnscoredClasses(school, rights, UnscoredFilterOf(params));

    std::vector<std::string> items, marks;
    for (const TDueItem& item : day.Items) items.push_back(UnscoredItemObject(item));
    for (const TCurrentMark& mark : day.Marks) marks.push_back(CurrentMarkObject(mark));
    // Total and SchoolDay are passed through as read for the chosen day.
    return "106{\"Params\":" +
           ObjectOf({Pair("CreateDate", day.Day.Iso()), Pair("SchoolDay", Flag(day.SchoolDay)),
                     Pair("MaxPeriodPerDay", day.MaxPeriodPerDay), Pair("Total", day.Total)}) +
           "," + ArrayOf("ItemList", items) + "," + ArrayOf("MarkList", marks) + "}";
}

}  // namespace orvanta
