// What the report below the weekly table leaves behind when its averages cannot be read: the page
// still comes (its cells read 0), and the program log says why.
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
    EXPECT_NE(html.find(">课间操</td><td>0</td></tr>"), std::string::npos) << html;

    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(school.Folder() / "Log"))
        log += test::ReadFile(entry.path());
    const std::size_t at = log.find("weekly report averages: ");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find("Mark"), std::string::npos) << line;
    EXPECT_EQ(log.find("weekly report averages: ", at + 1), std::string::npos) << log;
}

}  // namespace
}  // namespace orvanta
