// The start-up and shutdown sequence on real folders: files created, reopened, encrypted, refused.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>

#include "host/host.h"
#include "base/settings.h"
#include "storage/sqlite_db.h"
#include "test_support.h"
#include "web/http_server.h"

namespace orvanta {
namespace {

// Records what the console would show and answers the port question from a script.
class TScriptedFrontEnd : public TStartUpFrontEnd {
public:
    // Messages are collected in order, so tests can check both how many errors reached the console
    // and their exact wording.
    void ShowError(const std::string& message) override { Errors.push_back(message); }
    // Each call records the busy port it was asked about and then hands out the next scripted
    // answer. Once the script is used up it returns nullopt, which the cancel test shows abandons
    // the start with exit code 1.
    std::optional<std::string> AskForPort(int busyPort, int) override {
        AskedPorts.push_back(busyPort);
        if (Answers.empty()) return std::nullopt;
        std::string answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    // Counts reload notifications; the reload test expects exactly one after a single
    // ReloadDomainLists call.
    void DomainListsReloaded() override { ++Reloads; }
    std::vector<std::string> Errors;
    std::vector<int> AskedPorts;
    int Reloads = 0;
    // Answers are consumed front first, so {"", "  N  "} answers the first question with an empty
    // string and the second with the padded port.
    std::deque<std::string> Answers;
};

class ScopedKey {
public:
    // Sets the variable for the whole process, overwriting any value. The destructor unsets it
    // rather than restoring an earlier value, so the wrong-key test closes its first scope before
    // declaring the second key.
    explicit ScopedKey(const char* key) { setenv("ORVANTA_DB_KEY", key, 1); }
    ~ScopedKey() { unsetenv("ORVANTA_DB_KEY"); }
};

// Every Start builds a fresh TServiceState and THost over the same temporary folder. A test can
// therefore start, stop and start again to see only what was persisted on disk.
class HostSequence : public ::testing::Test {
protected:
    // Starts the host on the folder; returns the exit code of an abandoned start-up, or -1 when it ran.
    int Start(std::optional<int> port = std::nullopt) {
        // State is created before Host because Host is built on a reference to it; Stop resets
        // Host first for the same reason.
        State = std::make_unique<TServiceState>();
        Host = std::make_unique<THost>(*State, FrontEnd);
        THostOptions options;
        options.AppFolder = Dir.Path();
        // A port given by the test is kept; otherwise a newly found free port is used on every
        // start.
        options.Port = port ? port : std::optional<int>(test::FreeTcpPort());
        options.AlwaysStartService = true;
        try {
            // StartUp either returns with the host running (reported as -1) or throws
            // EStartUpAborted carrying an exit code. The tests here expect 1 for a refused
            // database, a refused key file or a cancelled port question.
            Host->StartUp(options);
            return -1;
        } catch (const EStartUpAborted& aborted) {
            return aborted.ExitCode;
        }
    }
    // All callers here pass save=true. That shutdown path is the one that writes Config.ini and
    // empties the template inc file, as the first test checks.
    void Stop(bool save = true) {
        Host->ShutDown(save);
        Host.reset();
        State.reset();
    }
    // Takes the first 15 bytes, the length of "SQLite format 3". A file written with a key does
    // not start with that text, which is how the tests tell encrypted files from plain ones.
    static std::string Header(const std::filesystem::path& file) { return test::ReadFile(file).substr(0, 15); }
    // Opens a separate connection with the given key (empty for a plain file) and returns the
    // single integer the query yields.
    long long Count(const std::filesystem::path& db, const std::string& sql, const std::string& key = {}) {
        TSQLite3DB connection(db.string(), 1000, key);
        connection.Open();
        return connection.QueryInt64(sql);
    }

    test::TTempDir Dir;
    TScriptedFrontEnd FrontEnd;
    std::unique_ptr<TServiceState> State;
    std::unique_ptr<THost> Host;
};

TEST_F(HostSequence, FirstStartCreatesEverythingAndCloseWritesAllTwelveKeys) {
    ASSERT_EQ(Start(), -1);
    EXPECT_TRUE(State->Server->IsActive());
    EXPECT_TRUE(std::filesystem::is_directory(Dir / "Log"));
    EXPECT_TRUE(std::filesystem::is_regular_file(Dir / "Web" / "Template" / "Default" / "inc"));
    EXPECT_FALSE(std::filesystem::exists(Dir / "Config.ini"));  // written only at a normal close
    const int port = Host->ListenPort();
    Stop();

    const std::string config = test::ReadFile(Dir / "Config.ini");
    std::size_t position = 0;
    // Each key is searched for starting where the previous one was found, so the loop checks both
    // that every key is present and that they appear in the order KeyNames gives.
    for (const char* key : TConfigStore::KeyNames()) {
        const std::size_t found = config.find(std::string(key) + "=", position);
        ASSERT_NE(found, std::string::npos) << key;
        position = found;
    }
    EXPECT_NE(config.find("Port=" + std::to_string(port) + "\n"), std::string::npos);
    EXPECT_NE(config.find("ActiveServer=1\n"), std::string::npos);
    EXPECT_EQ(test::ReadFile(Dir / "Web" / "Template" / "Default" / "inc"), "");  // emptied at shutdown

    const auto main = Dir / "Database" / "Orvanta.db";
    const auto misc = Dir / "Database" / "Misc.db";
    // sqlite_sequence is excluded because SQLite creates it on its own for autoincrement tables,
    // leaving 10 tables made by the host.
    EXPECT_EQ(Count(main, "select count(*) from sqlite_master where type=\"table\" and name<>\"sqlite_sequence\""), 10);
    EXPECT_EQ(Count(main, "select count(*) from Grade"), 15);
    EXPECT_EQ(Count(misc, "select count(*) from WebPage"), 6);
    EXPECT_EQ(Count(misc, "select count(*) from DBVersion where Name=\"Misc\""), 1);
}

TEST_F(HostSequence, SecondStartOpensTheFilesUnchanged) {
    ASSERT_EQ(Start(), -1);
    Stop();
    const auto main = Dir / "Database" / "Orvanta.db";
    const std::string before = test::ReadFile(main);
    ASSERT_EQ(Start(), -1);
    EXPECT_EQ(State->Lists.Grades.Get()->Count(), 15u);
    Stop();
    // Comparing the bytes shows that a restart followed by a normal close leaves the main file
    // untouched. DBVersion still holding one row shows no version row is added on reopen.
    EXPECT_EQ(test::ReadFile(main), before);
    EXPECT_EQ(Count(main, "select count(*) from DBVersion"), 1);
}

TEST_F(HostSequence, DeletedAuxiliaryDatabaseIsRecreatedAndTheMainOneKept) {
    ASSERT_EQ(Start(), -1);
    // The row goes straight through the connection. Seeing it after the restart shows only Misc.db
    // was rebuilt and Orvanta.db was kept.
    State->MainDb->Connection().Execute("insert into Class(GradeID,NO,Name,Actived) values(10,1,\"初一1班\",1)");
    Stop();
    std::filesystem::remove(Dir / "Database" / "Misc.db");
    ASSERT_EQ(Start(), -1);
    EXPECT_EQ(State->Lists.Classes.Get()->Count(), 1u);
    Stop();
    EXPECT_EQ(Count(Dir / "Database" / "Misc.db", "select count(*) from WebPage"), 6);
}

TEST_F(HostSequence, ReloadPublishesNewListsAndRefreshesTheWindows) {
    ASSERT_EQ(Start(), -1);
    // Takes the current list snapshot before the reload so it can be compared afterwards with the
    // newly published one.
    auto before = State->Lists.Classes.Get();
    State->MainDb->Connection().Execute("insert into Class(GradeID,NO,Name,Actived) values(10,1,\"初一1班\",1)");
    Host->ReloadDomainLists();
    EXPECT_EQ(before->Count(), 0u);  // a reader keeps the list it took
    EXPECT_EQ(State->Lists.Classes.Get()->Count(), 1u);
    EXPECT_EQ(FrontEnd.Reloads, 1);
    Stop();
}

TEST_F(HostSequence, WithAKeyBothFilesAreEncryptedAndReopen) {
    ScopedKey key("correct horse battery staple");
    ASSERT_EQ(Start(), -1);
    Stop();
    // With a key set, neither database file starts with the plain header after close.
    for (const char* file : {"Orvanta.db", "Misc.db"}) EXPECT_NE(Header(Dir / "Database" / file), "SQLite format 3") << file;
    ASSERT_EQ(Start(), -1);
    EXPECT_EQ(State->Lists.Grades.Get()->Count(), 15u);
    Stop();
    // A fresh connection needs the same key to read the Grade rows back.
    EXPECT_EQ(Count(Dir / "Database" / "Orvanta.db", "select count(*) from Grade", "correct horse battery staple"), 15);
}

TEST_F(HostSequence, AWrongKeyEndsTheStartWithTheInvalidDatabaseMessage) {
    {
        ScopedKey key("right");
        ASSERT_EQ(Start(), -1);
        Stop();
    }
    // Config.ini is removed so the final assertion can show that the refused start wrote none.
    std::filesystem::remove(Dir / "Config.ini");
    ScopedKey key("wrong");
    EXPECT_EQ(Start(), 1);
    ASSERT_EQ(FrontEnd.Errors.size(), 1u);
    // The message names Misc.db, not Orvanta.db, and ends with a trailing space.
    EXPECT_EQ(FrontEnd.Errors[0], "非法数据库 \"" + (Dir / "Database" / "Misc.db").string() + "\" ");
    EXPECT_FALSE(std::filesystem::exists(Dir / "Config.ini"));  // an abandoned start saves nothing
}

TEST_F(HostSequence, NoKeyOnAnEncryptedFileIsRefusedToo) {
    {
        ScopedKey key("right");
        ASSERT_EQ(Start(), -1);
        Stop();
    }
    // The variable was unset when the earlier scope ended, so this start runs with no key against
    // encrypted files. Only the message prefix is checked.
    EXPECT_EQ(Start(), 1);
    ASSERT_FALSE(FrontEnd.Errors.empty());
    EXPECT_EQ(FrontEnd.Errors[0].rfind("非法数据库 \"", 0), 0u);
}

TEST_F(HostSequence, APlainDatabaseIsEncryptedWhenAKeyIsSet) {
    ASSERT_EQ(Start(), -1);
    // Thirty plain rows exist before a key is set, so reading 30 back under the key shows the data
    // was carried into the encrypted file.
    for (int i = 1; i <= 30; ++i)
        State->MainDb->Connection().Execute("insert into Class(GradeID,NO,Name,Actived) values(10," +
                                            std::to_string(i) + ",\"班\",1)");
    Stop();
    ScopedKey key("later key");
    ASSERT_EQ(Start(), -1);
    EXPECT_EQ(State->Lists.Classes.Get()->Count(), 30u);
    Stop();
    EXPECT_NE(Header(Dir / "Database" / "Orvanta.db"), "SQLite format 3");
    EXPECT_EQ(Count(Dir / "Database" / "Orvanta.db", "select count(*) from Class", "later key"), 30);
}

TEST_F(HostSequence, AKeyFileReadableByOthersIsRefused) {
    std::filesystem::create_directories(Dir / "Database");
    // The key comes from this file, not from the environment. Once its mode is 0600 the start
    // succeeds and Orvanta.db is written encrypted.
    test::WriteFile(Dir / "Database" / "Orvanta.key", "secret\n");
    std::filesystem::permissions(Dir / "Database" / "Orvanta.key", std::filesystem::perms::owner_read |
                                                                      std::filesystem::perms::group_read |
                                                                      std::filesystem::perms::others_read);
    EXPECT_EQ(Start(), 1);
    ASSERT_EQ(FrontEnd.Errors.size(), 1u);
    // The refusal suggests chmod 600 and never echoes the key text.
    EXPECT_NE(FrontEnd.Errors[0].find("chmod 600"), std::string::npos);
    EXPECT_EQ(FrontEnd.Errors[0].find("secret"), std::string::npos);

    std::filesystem::permissions(Dir / "Database" / "Orvanta.key",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    FrontEnd.Errors.clear();
    ASSERT_EQ(Start(), -1);
    Stop();
    EXPECT_NE(Header(Dir / "Database" / "Orvanta.db"), "SQLite format 3");
}

// Another account that owns the key file could read or change the key, whatever its mode.
TEST_F(HostSequence, AKeyFileOfAnotherUserIsRefused) {
    // Changing a file's owner needs root, so the test is skipped for other users.
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    const auto keyFile = Dir / "Database" / "Orvanta.key";
    test::WriteFile(keyFile, "secret\n");
    std::filesystem::permissions(keyFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Passing -1 as the group leaves the file's group unchanged; only the owning user id changes.
    ASSERT_EQ(chown(keyFile.c_str(), 65534, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(Start(), 1);
    ASSERT_EQ(FrontEnd.Errors.size(), 1u);
    EXPECT_NE(FrontEnd.Errors[0].find(keyFile.string()), std::string::npos);
    EXPECT_NE(FrontEnd.Errors[0].find("chown"), std::string::npos);
    EXPECT_EQ(FrontEnd.Errors[0].find("secret"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Dir / "Database" / "Orvanta.db"));  // nothing opened, nothing made
}

TEST_F(HostSequence, ABusyPortIsAskedAgainUntilAFreeOneIsGiven) {
    test::TBusyPort busy;
    const int free = test::FreeTcpPort();
    // The spaces around the number are trimmed, since the listen port ends up equal to free.
    FrontEnd.Answers = {"", "  " + std::to_string(free) + "  "};
    ASSERT_EQ(Start(busy.Port), -1);
    EXPECT_EQ(FrontEnd.AskedPorts, (std::vector<int>{busy.Port, busy.Port}));  // an empty answer asks again
    EXPECT_EQ(Host->ListenPort(), free);
    Stop();
}

TEST_F(HostSequence, ANonNumericAnswerTriesARandomPortWithoutAsking) {
    test::TBusyPort busy;
    // The single answer is not a number, so no second question is asked and a port other than the
    // busy one, at 1024 or above, is used.
    FrontEnd.Answers = {"abc"};
    ASSERT_EQ(Start(busy.Port), -1);
    EXPECT_EQ(FrontEnd.AskedPorts.size(), 1u);
    EXPECT_GE(Host->ListenPort(), 1024);
    EXPECT_NE(Host->ListenPort(), busy.Port);
    Stop();
}

TEST_F(HostSequence, CancellingThePortQuestionAbandonsTheStart) {
    test::TBusyPort busy;
    // No answers are scripted, so the first question gets nullopt and the start ends with exit
    // code 1.
    EXPECT_EQ(Start(busy.Port), 1);
    EXPECT_FALSE(std::filesystem::exists(Dir / "Config.ini"));
}

TEST_F(HostSequence, SettingsOutsideTheirRangeAreReplacedAndWrittenBack) {
    // SessionTimeout 2881 comes back as 60 and the lowercase template name as Default. Both
    // corrected values are written back at close, while UnitName is kept as written.
    test::WriteFile(Dir / "Config.ini", "[Global]\nSessionTimeout=2881\nUnitName=实验中学\nTemplate=default\n");
    ASSERT_EQ(Start(), -1);
    EXPECT_EQ(Host->TimeoutText, "60");
    EXPECT_EQ(Host->TemplateText, "Default");
    Stop();
    const std::string config = test::ReadFile(Dir / "Config.ini");
    EXPECT_NE(config.find("SessionTimeout=60\n"), std::string::npos);
    EXPECT_NE(config.find("UnitName=实验中学\n"), std::string::npos);  // uninterpreted keys survive
    EXPECT_NE(config.find("Template=Default\n"), std::string::npos);
}

}  // namespace
}  // namespace orvanta
