// The exported files read back by independent readers: the statistics report and the weekly sheet as a
// workbook (cells, types, number formats, merged title, fonts, frozen rows, properties) and as a
// word-processor file (texts, tables, fonts, borders, orientation, properties, the package).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "export/export_errors.h"
#include "export/report_export.h"
#include "export_fixture.h"
#include "read_back.h"

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Linear search by cell reference. It returns null when the reader reported no cell there, as for
// a cell without a value. The pointer is valid only while the sheet lives.
const json* FindCell(const json& sheet, const std::string& ref) {
    for (const json& cell : sheet["cells"])
        if (cell["ref"] == ref) return &cell;
    return nullptr;
}

// A missing sheet records a failure but returns an empty object, so the caller gets a reference it
// can hold and the test continues.
const json& Worksheet(const json& book, const std::string& name) {
    for (const json& sheet : book["sheets"])
        if (sheet["name"] == name) return sheet;
    static const json none = json::object();
    ADD_FAILURE() << "no worksheet " << name;
    return none;
}

// A cell's value and how it is stored: 'n' numbers with their format, 's' texts.
struct TCellCase {
    const char* Ref;
    // Compared as JSON values, so an expected 9 matches a stored 9.0.
    json Value;
    const char* Type;
    const char* Format;
    bool Bold;
};

void ExpectCells(const json& sheet, std::initializer_list<TCellCase> cases) {
    for (const TCellCase& c : cases) {
        const json* cell = FindCell(sheet, c.Ref);
        // ASSERT leaves only this helper, so the remaining cases of the list are skipped but the
        // calling test goes on.
        ASSERT_NE(cell, nullptr) << sheet["name"] << "!" << c.Ref;
        EXPECT_EQ((*cell)["value"], c.Value) << c.Ref;
        EXPECT_EQ((*cell)["type"], c.Type) << c.Ref;
        EXPECT_EQ((*cell)["format"], c.Format) << c.Ref;
        EXPECT_EQ((*cell)["bold"], c.Bold) << c.Ref;
    }
}

TEST_F(ExportTest, ReportWorkbook) {
    const fs::path file = Out / "报表.xlsx";
    WriteReportXlsx(Report(), file);
    const json book = ReadWorkbook(file);
    EXPECT_EQ(book["title"], "实验中学 评分统计报表");
    EXPECT_EQ(book["creator"], "实验中学");
    // One summary sheet followed by one sheet per grade, in grade order.
    ASSERT_EQ(book["sheets"].size(), 3u);
    EXPECT_EQ(book["sheets"][0]["name"], "总评");
    EXPECT_EQ(book["sheets"][1]["name"], "初一");
    EXPECT_EQ(book["sheets"][2]["name"], "初二");

    // The summary: title, line, caption, heading row, then one row per class; 年级 merged per grade.
    const json& summary = Worksheet(book, "总评");
    // Listed in string order, which puts A10:F10 before A1:F1. A5:A7 is 初一 over its three class
    // rows, while 初二 has a single row and no merge.
    EXPECT_EQ(summary["merged"], json({"A10:F10", "A1:F1", "A2:F2", "A3:F3", "A5:A7"}));
    EXPECT_EQ(summary["freeze"], "C5") << "the heading row and the 年级 and 班级 columns stay in view";
    // Row 7 is 初一(3)班. Its missing 课间操 is stored as 0 and its total is 0 + 7 = 7. Its rank is 3
    // because the tie at 17.50 takes ranks 1 and 1.
    ExpectCells(summary, {
                             {"A1", "实验中学 评分统计报表", "s", "General", true},
                             {"A2", "2023-2024学年 第2学期　全部年级　2024-03-04 至 2024-03-08（共1周）", "s",
                              "General", false},
                             {"A3", "各班总评（区间平均分、总分与名次）", "s", "General", true},
                             {"A4", "年级", "s", "General", true},
                             {"C4", "课间操", "s", "General", true},
                             {"D4", "眼保健操", "s", "General", true},
                             {"E4", "总分", "s", "General", true},
                             {"F4", "名次", "s", "General", true},
                             {"A5", "初一", "s", "General", true},
                             {"B5", "初一(1)班", "s", "General", true},
                             {"C5", 8.5, "n", "0.00", false},
                             {"D5", 9, "n", "0.00", false},
                             {"E5", 17.5, "n", "0.00", false},
                             {"F5", 1, "n", "0", false},
                             {"E6", 17.5, "n", "0.00", false},
                             {"F6", 1, "n", "0", false},
                             {"C7", 0, "n", "0.00", false},
                             {"E7", 7, "n", "0.00", false},
                             {"F7", 3, "n", "0", false},
                             {"A8", "初二", "s", "General", true},
                             {"B8", "初二(1)班", "s", "General", true},
                             {"E8", 10, "n", "0.00", false},
                             {"A10", "制表日期：2024年3月15日", "s", "General", false},
                         });
    // 宋体 12 pt in the heading and the data; the title larger.
    for (const json& cell : summary["cells"]) {
        // Every stored cell, the title included, uses 宋体; only the size of A1 differs.
        EXPECT_EQ(cell["font"], "宋体") << cell["ref"];
        if (cell["ref"] != "A1") {
            EXPECT_EQ(cell["size"], 12) << cell["ref"];
        }
    }
    EXPECT_EQ((*FindCell(summary, "A1"))["size"], 16);
    // Wide enough for 初一(1)班 (nine half-width places) and for the numbers.
    EXPECT_GE(summary["widths"]["B"].get<double>(), 10.0);

    // A grade's weekly averages: the week's cell over its categories and the 汇总 row.
    const json& grade7 = Worksheet(book, "初一");
    // Columns A and B hold the week and the category, and C to E hold the three classes, hence
    // A1:E1. A5:A7 spans the week's two categories and 汇总, and A9:E9 is a full-width line below
    // them.
    EXPECT_EQ(grade7["merged"], json({"A1:E1", "A2:E2", "A3:E3", "A5:A7", "A9:E9"}));
    EXPECT_EQ(grade7["freeze"], "C5");
    // C7 is 初一(1)班's 汇总, 8.50 + 9.00 = 17.50. D6 is 初一(2)班's 眼保健操, and E7 is 初一(3)班's 0 + 7.
    ExpectCells(grade7, {
                            {"A3", "初一 每周平均分", "s", "General", true},
                            {"C4", "初一(1)班", "s", "General", true},
                            {"E4", "初一(3)班", "s", "General", true},
                            {"A5", "第1周\n03-04至03-08", "s", "General", true},
                            {"B5", "课间操", "s", "General", true},
                            {"B7", "汇总", "s", "General", true},
                            {"C5", 8.5, "n", "0.00", false},
                            {"D6", 8.5, "n", "0.00", false},
                            {"C7", 17.5, "n", "0.00", false},
                            {"E7", 7, "n", "0.00", false},
                        });
}

TEST_F(ExportTest, ReportWordFile) {
    const fs::path file = Out / "报表.docx";
    // Only 初一 is included, so the caption names that grade instead of every grade, and both tables
    // have three class rows or columns.
    WriteReportDocx(Report(kGrade7), file);
    // The package lists its content-types part first.
    EXPECT_EQ(ZipEntries(file)[0], "[Content_Types].xml");
    const json document = ReadWordFile(file);
    EXPECT_EQ(document["title"], "实验中学 评分统计报表");
    EXPECT_EQ(document["author"], "实验中学");
    EXPECT_EQ(document["paragraphs"][0], "实验中学 评分统计报表");
    EXPECT_EQ(document["paragraphs"][1], "2023-2024学年 第2学期　初一　2024-03-04 至 2024-03-08（共1周）");
    EXPECT_EQ(document["paragraphs"][2], "各班总评（区间平均分、总分与名次）");
    EXPECT_EQ(document["paragraphs"].back(), "制表日期：2024年3月15日");
    ASSERT_EQ(document["tables"].size(), 2u);
    // Numbers become text with two decimals and ranks with none; 初一 appears in each row although
    // the grade is one merged cell.
    EXPECT_EQ(document["tables"][0], json({{"年级", "班级", "课间操", "眼保健操", "总分", "名次"},
                                           {"初一", "初一(1)班", "8.50", "9.00", "17.50", "1"},
                                           {"初一", "初一(2)班", "9.00", "8.50", "17.50", "1"},
                                           {"初一", "初一(3)班", "0.00", "7.00", "7.00", "3"}}))
        << "the grade's cell spans its classes";
    // One week gives three rows: the two categories and their 汇总, with 初一(3)班's missing 课间操 shown
    // as 0.00.
    EXPECT_EQ(document["tables"][1], json({{"周次", "项目", "初一(1)班", "初一(2)班", "初一(3)班"},
                                           {"第1周\n03-04至03-08", "课间操", "8.50", "9.00", "0.00"},
                                           {"第1周\n03-04至03-08", "眼保健操", "9.00", "8.50", "7.00"},
                                           {"第1周\n03-04至03-08", "汇总", "17.50", "17.50", "7.00"}}));
    // Each table's six border entries are all single lines.
    for (const json& borders : document["borders"])
        EXPECT_EQ(borders, json({"single", "single", "single", "single", "single", "single"}));
    EXPECT_EQ(document["fonts"], json({"宋体"})) << "every run, in the tables too";
    // The distinct sizes in use: 12 pt text and the 16 pt title.
    EXPECT_EQ(document["sizes"], json({12.0, 16.0}));
    // Three class columns fit on an upright page.
    EXPECT_FALSE(document["landscape"]);
}

TEST_F(ExportTest, AWideGradeTurnsThePagesAndSplitsItsTable) {
    // Thirty class columns in 初一, too many for one upright page.
    FillGrade7(30);
    const fs::path file = Out / "wide.docx";
    WriteReportDocx(Report(kGrade7), file);
    const json document = ReadWordFile(file);
    EXPECT_TRUE(document["landscape"]);
    // 16838 twips is the 297 mm long side of A4, which is now the page width.
    EXPECT_EQ(document["page_width"], 16838);
    ASSERT_GE(document["tables"].size(), 3u) << "the summary and the weekly table in parts";
    std::size_t classColumns = 0;
    // Table 0 is the summary. Every later table is a part of the weekly table, and its class
    // columns are the heading minus 周次 and 项目.
    for (std::size_t t = 1; t < document["tables"].size(); ++t) {
        const json& heading = document["tables"][t][0];
        EXPECT_EQ(heading[0], "周次") << "each part repeats the title columns";
        EXPECT_EQ(heading[1], "项目");
        classColumns += heading.size() - 2;
    }
    // The parts' class columns add up to exactly the 30 classes.
    EXPECT_EQ(classColumns, 30u);
    bool numbered = false;
    for (const json& paragraph : document["paragraphs"])
        numbered = numbered || paragraph.get<std::string>().find("初一 每周平均分（1/") == 0;
    EXPECT_TRUE(numbered);

    // The workbook keeps the grade in one sheet, printed landscape across one page's width.
    WriteReportXlsx(Report(kGrade7), Out / "wide.xlsx");
    const json book = ReadWorkbook(Out / "wide.xlsx");
    // Two title columns plus 30 classes make 32 columns, A to AF, so the title spans them all in a
    // single sheet.
    EXPECT_EQ(Worksheet(book, "初一")["merged"][0], "A1:AF1");
}

TEST_F(ExportTest, WeekSheetFiles) {
    // The discipline sheet, which is marked per period.
    WriteWeekSheetXlsx(Sheet(kDiscipline), Out / "week.xlsx");
    const json book = ReadWorkbook(Out / "week.xlsx");
    ASSERT_EQ(book["sheets"].size(), 1u);
    const json& sheet = book["sheets"][0];
    EXPECT_EQ(sheet["name"], "周评分表");
    // Rows 1 to 3 (title, line, day headings) and the class column stay in view.
    EXPECT_EQ(sheet["freeze"], "B4");
    ExpectCells(sheet,
                {
                    {"A1", "实验中学 初一 课堂纪律 周评分表", "s", "General", true},
                    {"A2", "2023-2024学年 第2学期 第2周  2024-03-04 至 2024-03-08", "s", "General", false},
                    {"B3", "星期一\n2024-03-04", "s", "General", true},
                    {"A4", "初一(1)班", "s", "General", true},
                    {"C4", 92.5, "n", "0.00", false},
                });
    // Tuesday's marks as period-mark pairs: 95 in period 1 and 90 in period 3, averaged to 92.50
    // in C4.
    EXPECT_EQ(sheet["comments"]["C4"], "1-95 3-90");
    EXPECT_EQ(FindCell(sheet, "B4"), nullptr) << "no marks: no value";

    // The per-day 课间操 sheet: single marks show without decimals, and days without marks stay
    // empty.
    WriteWeekSheetDocx(Sheet(kExercise), Out / "week.docx");
    const json document = ReadWordFile(Out / "week.docx");
    EXPECT_EQ(document["paragraphs"][0], "实验中学 初一 课间操 周评分表");
    EXPECT_EQ(document["tables"][0][0],
              json({"班级", "星期一\n2024-03-04", "星期二\n2024-03-05", "星期三\n2024-03-06",
                    "星期四\n2024-03-07", "星期五\n2024-03-08"}));
    EXPECT_EQ(document["tables"][0][1], json({"初一(1)班", "8", "9", "", "", ""}));
    // Row 3 is 初一(3)班, which has no 课间操 marks that week.
    EXPECT_EQ(document["tables"][0][3], json({"初一(3)班", "", "", "", "", ""}));
    EXPECT_EQ(document["fonts"], json({"宋体"}));
}

TEST_F(ExportTest, NothingBuiltIsNoDocument) {
    const fs::path file = Out / "none";
    // A default-built report and sheets, a sheet made from an empty weekly table, and the byte
    // form all count as no document.
    const std::function<void()> writes[] = {
        [&] { WriteReportXlsx(TStatisticsReport{}, file); },
        [&] { WriteReportDocx(TStatisticsReport{}, file); },
        [&] { WriteWeekSheetXlsx(TWeekSheet{}, file); },
        [&] { WriteWeekSheetDocx(TWeekSheet{}, file); },
        [&] { WriteWeekSheetDocx(MakeWeekSheet(TWeeklyTable{}, School.State().Layout, TDate::Today()), file); },
        [&] { (void)ReportBytes(TStatisticsReport{}, TDocumentFormat::Xlsx); },
    };
    for (const auto& write : writes) {
        try {
            write();
            ADD_FAILURE() << "written";
        } catch (const ENoActiveDocument& error) {
            EXPECT_STREQ(error.what(), "文档不存在");
        }
    }
    // No path leaves a file in the output folder, including the one that produces bytes rather
    // than a file.
    EXPECT_TRUE(fs::is_empty(Out.Path()));
}

TEST_F(ExportTest, BytesAndNamesForSending) {
    const TStatisticsReport report = Report(kGrade7);
    const std::string xlsx = ReportBytes(report, TDocumentFormat::Xlsx);
    const std::string docx = ReportBytes(report, TDocumentFormat::Docx);
    EXPECT_EQ(xlsx.substr(0, 2), "PK");
    EXPECT_EQ(docx.substr(0, 2), "PK");
    WriteReportDocx(report, Out / "same.docx");
    // Writing the file and asking for the bytes give the same bytes for the same report.
    EXPECT_EQ(ReadFile(Out / "same.docx"), docx) << "one report, one file";
    // The name joins the report title, the grade (全部年级 for grade 0) and the date range, followed
    // by the format's extension.
    EXPECT_EQ(ReportFileName(report, TDocumentFormat::Xlsx), "评分统计报表-初一-2024-03-04至2024-03-08.xlsx");
    EXPECT_EQ(ReportFileName(Report(0), TDocumentFormat::Docx),
              "评分统计报表-全部年级-2024-03-04至2024-03-08.docx");
}

}  // namespace
}  // namespace orvanta::test
