// The database key: from the environment or from a key file that only the program's user owns and reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "base/database_key.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace orvanta;

namespace {

constexpr uid_t kNobody = 65534;

class DatabaseKey : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* key = std::getenv("ORVANTA_DB_KEY")) Saved_ = key;
        unsetenv("ORVANTA_DB_KEY");
    }
    void TearDown() override {
        if (Saved_) {
            setenv("ORVANTA_DB_KEY", Saved_->c_str(), 1);
        } else {
            unsetenv("ORVANTA_DB_KEY");
        }
    }
    fs::path KeyFile() const { return Dir / "Database" / "Orvanta.key"; }
    // The key read from a key file with this content, mode and owner, or the refusal's text.
    std::string Read(const std::string& content, unsigned mode, std::optional<uid_t> owner = std::nullopt) {
        test::WriteFile(KeyFile(), content);
        fs::permissions(KeyFile(), static_cast<fs::perms>(mode));
        if (owner) {
            EXPECT_EQ(chown(KeyFile().c_str(), *owner, static_cast<gid_t>(-1)), 0);
        }
        try {
            return ReadDatabaseKey(Dir.Path());
        } catch (const std::runtime_error& error) {
            return std::string("refused: ") + error.what();
        }
    }

    test::TTempDir Dir;

private:
    std::optional<std::string> Saved_;
};

TEST_F(DatabaseKey, AKeyFileOfTheProgramsUserWithAnOwnerOnlyModeIsRead) {
    EXPECT_EQ(ReadDatabaseKey(Dir.Path()), "");  // no file: plain databases
    const struct {
        const char* Content;
        unsigned Mode;
        const char* Key;
    } cases[] = {
        {"secret\n", 0600, "secret"},
        {"secret\r\nsecond line\n", 0400, "secret"},
        {"secret", 0600, "secret"},
        {"", 0600, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.Content, c.Mode), c.Key) << c.Content;
}

TEST_F(DatabaseKey, AKeyFileOthersMayUseIsRefused) {
    for (unsigned mode : {0640u, 0604u, 0620u, 0602u, 0644u}) {
        const std::string result = Read("secret\n", mode);
        EXPECT_EQ(result.rfind("refused: ", 0), 0u) << std::oct << mode;
        EXPECT_NE(result.find("chmod 600"), std::string::npos) << std::oct << mode;
        EXPECT_EQ(result.find("secret"), std::string::npos);
    }
}

// Another account that owns the key file could read or change the key at will, whatever the mode says.
TEST_F(DatabaseKey, AKeyFileOwnedByAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    const std::string result = Read("secret\n", 0600, kNobody);
    EXPECT_EQ(result.rfind("refused: ", 0), 0u) << result;
    EXPECT_NE(result.find(KeyFile().string()), std::string::npos);
    EXPECT_NE(result.find("uid 65534"), std::string::npos);
    EXPECT_NE(result.find("chown"), std::string::npos);
    EXPECT_EQ(result.find("secret"), std::string::npos);
    EXPECT_EQ(Read("secret\n", 0600, geteuid()), "secret");  // given back: read again
}

TEST_F(DatabaseKey, TheEnvironmentComesFirst) {
    setenv("ORVANTA_DB_KEY", "from environment", 1);
    EXPECT_EQ(Read("from file\n", 0644), "from environment");  // the file is not even looked at
}

}  // namespace
