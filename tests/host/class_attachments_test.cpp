// The files attached to classes in a real folder: the names a chosen file gives, which files a class's
// removal deletes (and which it leaves, links and their targets above all), and which Misc texts name
// an attachment.
#include "host/class_attachments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "test_support.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// It collects the names of the folder's direct entries, including directories and links, without
// going into subfolders.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The folder is always Web/Attachment/Class under the given root.
TEST(ClassAttachments, TheFolderOfClasses) {
    EXPECT_EQ(ClassAttachmentFolder("/srv/orvanta"), fs::path("/srv/orvanta/Web/Attachment/Class"));
}

// The name is the class id plus the last extension of the chosen name, with its case kept. A full
// path gives the extension of its last part. An extension of up to 10 characters is kept, while 11
// gives the bare id. A name with no usable ASCII extension also gives the bare id: a leading dot
// only, a trailing dot, a space, a backslash, a non-ASCII letter or a last part of "..". An id of
// 0 or below throws.
TEST(ClassAttachments, NameOfAChosenFile) {
    struct TCase {
        const char* Chosen;
        const char* Name;
    } cases[] = {
        {"/home/wang/Pictures/photo.jpg", "12.jpg"},
        {"12.JPG", "12.JPG"},
        {"plan.docx", "12.docx"},
        {"x.tar.gz", "12.gz"},
        {"x.abcdefghij", "12.abcdefghij"},
        {"x.abcdefghijk", "12"},
        {"../x", "12"},
        {"a/b", "12"},
        {".hidden", "12"},
        {"noextension", "12"},
        {"dot.", "12"},
        {"évil.p\u00e9g", "12"},
        {"x.j pg", "12"},
        {"a.b\\c", "12"},
        {"a.b/..", "12"},
        {"/", "12"},
    };
    for (const TCase& c : cases) EXPECT_EQ(ClassAttachmentName(12, c.Chosen), c.Name) << c.Chosen;
    EXPECT_THROW((void)ClassAttachmentName(0, "x.jpg"), std::invalid_argument);
    EXPECT_THROW((void)ClassAttachmentName(-1, "x.jpg"), std::invalid_argument);
}

// Removal deletes regular files named exactly the id, or the id, a dot and anything: 12, 12.jpg,
// 12.tar.gz and 12. all go. It keeps names that only contain 12, other ids, and dot-files. It also
// keeps the 12.d folder with its contents, and both links named for class 12, so their targets
// stay whole.
TEST(ClassAttachments, RemovalTakesTheClassFilesAndNothingElse) {
    test::TTempDir dir;
    const fs::path folder = ClassAttachmentFolder(dir.Path());
    fs::create_directories(folder / "12.d");
    test::WriteFile(dir / "outside.txt", "keep");
    fs::create_directories(dir / "elsewhere");
    test::WriteFile(dir / "elsewhere" / "12.jpg", "keep");
    for (const char* name : {"12", "12.jpg", "12.tar.gz", "12.", "123.jpg", "112.jpg", "12x.jpg", "x12.jpg",
                             "12_old.jpg", "13.jpg", ".12.jpg"})
        test::WriteFile(folder / name, name);
    test::WriteFile(folder / "12.d" / "12.jpg", "inside");
    fs::create_symlink(dir / "outside.txt", folder / "12.png");
    fs::create_directory_symlink(dir / "elsewhere", folder / "12.lnk");

    RemoveClassAttachments(folder, 12);

    EXPECT_EQ(Names(folder), (std::set<std::string>{"123.jpg", "112.jpg", "12x.jpg", "x12.jpg", "12_old.jpg",
                                                    "13.jpg", ".12.jpg", "12.d", "12.png", "12.lnk"}));
    EXPECT_TRUE(fs::exists(folder / "12.d" / "12.jpg"));
    EXPECT_EQ(test::ReadFile(dir / "outside.txt"), "keep");
    EXPECT_EQ(test::ReadFile(dir / "elsewhere" / "12.jpg"), "keep");

    // Replacing a picture by a document: the old file goes, the new one is the only one of the class.
    test::WriteFile(folder / "13.docx", "new");
    RemoveClassAttachments(folder, 13);
    EXPECT_FALSE(fs::exists(folder / "13.jpg"));
    EXPECT_FALSE(fs::exists(folder / "13.docx"));

    // A school without the folder has nothing to remove.
    EXPECT_NO_THROW(RemoveClassAttachments(dir / "missing", 12));
}

// A Misc text names an attachment only when it is an exact, case-sensitive name of a regular file
// directly in the folder. Dot-files and multi-dot names count here. Links are refused, even one
// that points inside the folder. Separators, ".", "..", an empty text, an embedded NUL and an
// absolute path are all refused.
TEST(ClassAttachments, StoredAttachmentOfAMiscText) {
    test::TTempDir dir;
    const fs::path folder = ClassAttachmentFolder(dir.Path());
    fs::create_directories(folder / "sub");
    test::WriteFile(dir / "Web" / "Attachment" / "outside.txt", "x");
    for (const char* name : {"12.jpg", ".hidden", "x.tar.gz", "évil.p\u00e9g", "sub/12.jpg"})
        test::WriteFile(folder / name, name);
    fs::create_symlink(dir / "Web" / "Attachment" / "outside.txt", folder / "13.jpg");
    fs::create_symlink(folder / "12.jpg", folder / "14.jpg");  // a link, even one that stays inside

    struct TCase {
        std::string Misc;
        bool Found;
    } cases[] = {
        {"12.jpg", true},
        {".hidden", true},
        {"x.tar.gz", true},
        {"évil.p\u00e9g", true},
        {"12.JPG", false},
        {"missing.jpg", false},
        {"../outside.txt", false},
        {"sub/12.jpg", false},
        {"sub\\12.jpg", false},
        {"a/b", false},
        {"sub", false},
        {"13.jpg", false},
        {"14.jpg", false},
        {".", false},
        {"..", false},
        {"", false},
        {std::string("12.jpg\0.txt", 11), false},
        {folder.string() + "/12.jpg", false},
    };
    for (const TCase& c : cases) {
        const std::optional<fs::path> found = StoredClassAttachment(folder, c.Misc);
        EXPECT_EQ(found.has_value(), c.Found) << c.Misc;
        if (found) {
            // When found, the result is exactly the folder joined with the Misc text.
            EXPECT_EQ(*found, folder / c.Misc);
        }
    }
}

}  // namespace
}  // namespace orvanta
