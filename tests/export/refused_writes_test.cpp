// Saving into a folder that refuses the file, as a full disk (RLIMIT_FSIZE) or a read-only folder (with
// root's override dropped) does: the writer says why, nothing new is left in the folder, and a file that
// was at the target keeps its bytes. A save that succeeds replaces the old file and leaves nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "disk_faults.h"
#include "export/export_errors.h"
#include "export/report_export.h"
#include "export_fixture.h"

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

// Sorted so that two listings compare equal whatever order the directory iteration yields; only
// the folder's direct entries are listed.
std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

enum class TFault { FullDisk, ReadOnlyFolder };

// Name labels the case in failure traces; Write saves the case's document to the given path.
struct TWriteCase {
    const char* Name;
    std::function<void(const fs::path&)> Write;
};

class RefusedWriteTest : public ExportTest {
protected:
    // Each writer with a document of its kind.
    std::vector<TWriteCase> Writers() {
        // The lambdas read Built and Week only when called, so SetUp must have filled them first.
        return {
            {"report xlsx", [this](const fs::path& p) { WriteReportXlsx(Built, p); }},
            {"report docx", [this](const fs::path& p) { WriteReportDocx(Built, p); }},
            {"sheet xlsx", [this](const fs::path& p) { WriteWeekSheetXlsx(Week, p); }},
            {"sheet docx", [this](const fs::path& p) { WriteWeekSheetDocx(Week, p); }},
        };
    }
    void SetUp() override {
        FillGrade7(12);  // files of several kilobytes, far above the limit below
        // Grade 0, so the report spans both grades.
        Built = Report();
        Week = Sheet(kDiscipline);
    }

    TStatisticsReport Built;
    TWeekSheet Week;
};

TEST_F(RefusedWriteTest, AFullDiskOrAReadOnlyFolderLeavesNothingAndKeepsTheOldFile) {
    const fs::path folder = Out / "documents";
    // Two faults, four writers and two target states give 16 cases, each starting from a freshly
    // emptied folder.
    for (TFault fault : {TFault::FullDisk, TFault::ReadOnlyFolder}) {
        for (const TWriteCase& writer : Writers()) {
            for (bool existing : {false, true}) {
                SCOPED_TRACE(std::string(fault == TFault::FullDisk ? "full disk, " : "read-only folder, ") +
                             writer.Name + (existing ? ", over an existing file" : ", a new file"));
                fs::remove_all(folder);
                fs::create_directories(folder);
                // The message checks expect only this file name, not the folder path, inside the
                // error text.
                const fs::path target = folder / "统计.out";
                if (existing) WriteFile(target, "the file that was there");
                // Taken before the fault is set up, so it includes the old target in the overwrite
                // case.
                const std::vector<std::string> before = FolderEntries(folder);

                std::optional<TFileSizeLimit> full;
                std::optional<TModesBindRoot> modes;
                if (fault == TFault::FullDisk) {
                    full.emplace(1024);
                } else {
                    modes.emplace();
                    // While root may still ignore file modes, the read-only folder would not
                    // refuse the write, so the test is skipped.
                    if (!modes->Active()) GTEST_SKIP() << "the kernel keeps root's file-mode override";
                    // Read and search only: nothing can be created or renamed in the folder.
                    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
                }
                std::optional<EDocumentWrite> refused;
                try {
                    writer.Write(target);
                } catch (const EDocumentWrite& error) {
                    refused = error;
                }
                // Lifted before any ASSERT can return early, so later cases and the fixture's
                // folder removal run without the fault.
                full.reset();
                modes.reset();
                fs::permissions(folder, fs::perms::owner_all);

                ASSERT_TRUE(refused.has_value()) << "the write was not refused";
                const std::string message = refused->what();
                // Every refusal begins with the "cannot save file" wording and the quoted file
                // name, whatever the cause.
                EXPECT_EQ(message.find("无法保存文件“统计.out”："), 0u) << message;
                if (fault == TFault::ReadOnlyFolder) {
                    EXPECT_EQ(refused->Error(), EACCES);
                    EXPECT_NE(message.find("没有写入该文件夹的权限"), std::string::npos) << message;
                } else if (refused->Error() != 0) {
                    // The spreadsheet library may report its own failure instead of the system's.
                    EXPECT_EQ(refused->Error(), EFBIG);
                    // When the system's error is present it must be the file-size error, worded as
                    // a full disk.
                    EXPECT_NE(message.find("磁盘空间不足"), std::string::npos) << message;
                }
                // Comparing whole listings also catches a target that was removed or renamed away,
                // not only leftovers.
                EXPECT_EQ(FolderEntries(folder), before) << "no partial or temporary file";
                if (existing) {
                    EXPECT_EQ(ReadFile(target), "the file that was there");
                }
            }
        }
    }
}

// Exactly one entry remains, with the new content: 'PK' is the zip signature both package formats
// begin with, and the mode is owner read-write 0600.
TEST_F(RefusedWriteTest, ASaveReplacesTheOldFileAndLeavesNothingElse) {
    for (const TWriteCase& writer : Writers()) {
        SCOPED_TRACE(writer.Name);
        const fs::path folder = Out / "saved";
        fs::remove_all(folder);
        fs::create_directories(folder);
        WriteFile(folder / "file", "old");
        writer.Write(folder / "file");
        EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"file"});
        EXPECT_EQ(ReadFile(folder / "file").substr(0, 2), "PK");
        EXPECT_EQ(ModeOf(folder / "file"), 0600u);
    }
}

// With the folder missing altogether, the refusal carries ENOENT and says the folder does not
// exist.
TEST_F(RefusedWriteTest, AMissingFolderIsNamed) {
    try {
        WriteReportDocx(Built, Out / "no such folder" / "报表.docx");
        ADD_FAILURE() << "written";
    } catch (const EDocumentWrite& error) {
        EXPECT_EQ(error.Error(), ENOENT);
        EXPECT_STREQ(error.what(), "无法保存文件“报表.docx”：文件夹不存在");
    }
}

}  // namespace
}  // namespace orvanta::test
