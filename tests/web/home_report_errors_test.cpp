// What the report below the weekly table leaves behind when its averages cannot be read: the reader
// is told the data could not be read (zeros would pass for classes without marks), and the program log
// says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "school_fixture.h"
#include "web/web_service.h"

namespace orvanta {
namespace {

TEST(HomeReportErrors, FailedAveragesAreLoggedOnOneLine) {
    test::TSchoolFixture school;
    TWebService service(school.State(), "Default");
    school.AddClass(10, 1, "一班");
    school.ReloadLists();
    school.Execute("drop table Mark");

    TRequestParams params;
    params.Add("ReportGradeID", "10");
    params.Add("ReportCurDate", "2024-01-03");
    params.Add("ReportCategory", "1");
    const std::string html = service.BuildHomeReport(0, params);
    EXPECT_EQ(html, "<font color='red'>读取数据出错，请稍后重试。</font>");

    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(school.Folder() / "Log"))
        log += test::ReadFile(entry.path());
    const std::size_t at = log.find("周报表读取失败：");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find("Mark"), std::string::npos) << line;
    EXPECT_EQ(log.find("周报表读取失败：", at + 1), std::string::npos) << log;
}

}  // namespace
}  // namespace orvanta
