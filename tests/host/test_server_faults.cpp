// The real server under the faults a school's machine meets: the process killed mid-way through
// submissions, and a disk that fills while teachers score. What the server acknowledged with "800" is in
// the file afterwards, what it refused is not, no submission is half stored, and the file is whole.
#include <gtest/gtest.h>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "base/dates.h"
#include "disk_faults.h"
#include "server_process.h"
#include "storage/sqlite_db.h"
#include "test_support.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::TServerProcess;

constexpr int kClassesPerPost = 5;
// What a nearly full disk still takes: a few submissions (each a few pages of the write-ahead log).
constexpr std::uintmax_t kRoomLeft = 128 * 1024;

// The days posted so far, by what the server answered.
// Thread-safety: Add may be called from any thread (Lock_); the lists are read after the posters end.
struct TSubmissions {
    std::vector<TDate> Acknowledged;  // "800"
    std::vector<TDate> Refused;       // a whole reply that is not "800"
    std::vector<TDate> Unanswered;    // the connection ended without a reply (the process died)
    std::mutex Lock;

    void Add(const TDate& day, const std::optional<std::string>& reply) {
        std::lock_guard guard(Lock);
        if (!reply) {
            Unanswered.push_back(day);
        } else if (*reply == "800") {
            Acknowledged.push_back(day);
        } else {
            Refused.push_back(day);
        }
    }
};

// A running server on the data folder, signed in as an administrator made for this run.
// Thread-safety: belongs to the test's thread; posters only read Port and Cookie while it lives.
struct TRunningServer {
    std::unique_ptr<TServerProcess> Process;
    Poco::UInt16 Port = 0;
    std::string Cookie;
};

// The scores of classes 1-5 in category 1 on one day; the reply's body, or nullopt when none came.
std::optional<std::string> PostDay(Poco::Net::HTTPClientSession& session, const std::string& cookie, const TDate& day) {
    std::string body = "selCategory=1&CategoryDetailed=0&selPeriod=0&txtCreateDate=" + day.Iso();
    for (int classId = 1; classId <= kClassesPerPost; ++classId)
        body += "&txtClassScore-" + std::to_string(classId) + "=" + std::to_string(5 + classId);
    try {
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, "/PostClassMark",
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        request.setContentType("application/x-www-form-urlencoded");
        request.setContentLength(static_cast<std::streamsize>(body.size()));
        request.set("Cookie", cookie);
        session.sendRequest(request) << body;
        Poco::Net::HTTPResponse response;
        std::ostringstream reply;
        reply << session.receiveResponse(response).rdbuf();
        return reply.str();
    } catch (const std::exception&) {
        session.reset();
        return std::nullopt;
    }
}

class ServerFaults : public ::testing::TestWithParam<std::string> {
protected:
    // Starts the server on Dir (the demo school on the first start) and signs in.
    TRunningServer Start(bool sampleSchool) {
        std::vector<std::string> args{"--home", Dir.Path().string(), "--port", std::to_string(test::FreeTcpPort()),
                                      "--add-administrator", "chief"};
        if (sampleSchool) args.push_back("--sample-school");
        TRunningServer server;
        // An empty key is no key: the child does not inherit one from the runner either.
        server.Process = std::make_unique<TServerProcess>(args, std::vector<std::pair<std::string, std::string>>{
                                                                    {"ORVANTA_DB_KEY", GetParam()}});
        const std::string output = server.Process->ReadUntil("http://", std::chrono::seconds(60));
        EXPECT_NE(output.find("http://"), std::string::npos) << output << server.Process->ReadStderr();
        if (output.find("http://") == std::string::npos) return server;
        server.Port = static_cast<Poco::UInt16>(test::PortFromAddress(output));
        const test::TFormReply signIn =
            test::PostForm(server.Port, "/AuthorizeUser", "Username=chief&Password=" + test::PrintedPassword(output));
        EXPECT_EQ(signIn.Body, "Default.htm");
        server.Cookie = signIn.Cookie;
        return server;
    }

    // Posts `count` days one after another, from `next` on (moving it past them); returns how many the
    // server acknowledged.
    int PostDays(const TRunningServer& server, TDate& next, int count) {
        Poco::Net::HTTPClientSession session("127.0.0.1", server.Port);
        session.setTimeout(Poco::Timespan(10, 0));
        int acknowledged = 0;
        for (int n = 0; n < count; ++n, next = next.AddDays(1)) {
            const auto reply = PostDay(session, server.Cookie, next);
            Posted.Add(next, reply);
            acknowledged += reply == "800";
        }
        return acknowledged;
    }

    // The file holds every acknowledged day whole, no refused day at all, an unanswered day whole or
    // not at all, and passes the engine's integrity check.
    void ExpectStoredAsAnswered() {
        TSQLite3DB db((Dir / "Database" / "Orvanta.db").string(), 1000, GetParam());
        db.Open();
        EXPECT_EQ(db.QueryText("PRAGMA integrity_check;"), "ok");
        std::map<std::string, long long> stored;  // by day
        auto rows = db.Query("select date(CreateDate), count(*) from Mark where CategoryID=1 and ClassID<=5 "
                             "group by date(CreateDate);");
        for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) stored[rows->ReadText(0)] = rows->ReadInteger(1);
        auto marks = [&](const TDate& day) {
            const auto found = stored.find(db.QueryText("select " + SqlDay(day) + ";"));  // as the day is stored
            return found == stored.end() ? 0LL : found->second;
        };
        for (const TDate& day : Posted.Acknowledged) EXPECT_EQ(marks(day), kClassesPerPost) << "acknowledged " << day.Iso();
        for (const TDate& day : Posted.Refused) EXPECT_EQ(marks(day), 0) << "refused " << day.Iso();
        for (const TDate& day : Posted.Unanswered) {
            const long long stored = marks(day);
            EXPECT_TRUE(stored == 0 || stored == kClassesPerPost) << "unanswered " << day.Iso() << ": " << stored;
        }
        TSQLite3DB misc((Dir / "Database" / "Misc.db").string(), 1000, GetParam());
        misc.Open();
        EXPECT_EQ(misc.QueryText("PRAGMA integrity_check;"), "ok");
    }

    test::TTempDir Dir;
    TSubmissions Posted;
};

std::string KeyName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param.empty() ? "Plain" : "Encrypted";
}

// Rounds of four concurrent posters, each round ended by kill -9 after a different time and followed by
// a restart on the same files (which recovers the write-ahead log).
TEST_P(ServerFaults, AcknowledgedMarksSurviveAKilledProcess) {
    constexpr int kPosters = 4;
    constexpr int kDaysPerPoster = 500;
    const std::chrono::milliseconds postingTimes[] = {std::chrono::milliseconds(500), std::chrono::milliseconds(1100),
                                                      std::chrono::milliseconds(1700)};
    int round = 0;
    for (const auto postingTime : postingTimes) {
        TRunningServer server = Start(round == 0);
        ASSERT_FALSE(server.Cookie.empty()) << "round " << round;
        const std::size_t acknowledgedBefore = Posted.Acknowledged.size();

        std::atomic<bool> stop{false};
        std::vector<std::thread> posters;
        for (int poster = 0; poster < kPosters; ++poster)
            posters.emplace_back([&, poster] {
                Poco::Net::HTTPClientSession session("127.0.0.1", server.Port);
                session.setTimeout(Poco::Timespan(5, 0));
                // Each poster on days of its own, new in every round.
                const TDate first = TDate(2020, 1, 1).AddDays((round * kPosters + poster) * kDaysPerPoster);
                for (int n = 0; n < kDaysPerPoster && !stop; ++n) {
                    const TDate day = first.AddDays(n);
                    const auto reply = PostDay(session, server.Cookie, day);
                    Posted.Add(day, reply);
                    if (!reply) return;  // the server is gone
                }
            });
        std::this_thread::sleep_for(postingTime);
        server.Process->Signal(SIGKILL);
        EXPECT_EQ(server.Process->Wait(std::chrono::seconds(10)), 128 + SIGKILL);
        stop = true;
        for (auto& thread : posters) thread.join();
        EXPECT_GT(Posted.Acknowledged.size() - acknowledgedBefore, 5u) << "round " << round << ": the posters got going";
        ++round;
    }
    // The last kill is recovered by a start as well, which accepts new submissions.
    TRunningServer last = Start(false);
    ASSERT_FALSE(last.Cookie.empty());
    TDate next(2019, 1, 1);
    EXPECT_EQ(PostDays(last, next, 3), 3);
    last.Process->Signal(SIGTERM);
    EXPECT_EQ(last.Process->Wait(std::chrono::seconds(30)), 0);
    ExpectStoredAsAnswered();
}

// The disk fills while submissions come in: a file size limit on the running server at the size its
// files have (SIGXFSZ is ignored by the server), so every write past what the files hold fails as it
// would on a full disk. The server refuses what it cannot store, stays up, and accepts submissions again
// once the limit is lifted; a restarted server finds everything acknowledged.
TEST_P(ServerFaults, AFullDiskRefusesSubmissionsAndKeepsEveryAcknowledgedMark) {
    TRunningServer server = Start(true);
    ASSERT_FALSE(server.Cookie.empty());
    TDate next(2021, 9, 1);
    EXPECT_EQ(PostDays(server, next, 10), 10);

    // Room for a few more submissions than the files hold now, then none.
    const fs::path database = Dir / "Database" / "Orvanta.db";
    std::error_code noLog;
    const std::uintmax_t full =
        std::max(fs::file_size(database), fs::file_size(database.string() + "-wal", noLog)) + kRoomLeft;
    ASSERT_TRUE(test::LimitFileSizeOf(server.Process->Pid(), full));
    const std::size_t acknowledgedBefore = Posted.Acknowledged.size();
    for (int n = 0; n < 400 && Posted.Refused.size() < 5; ++n) PostDays(server, next, 1);
    EXPECT_GT(Posted.Acknowledged.size(), acknowledgedBefore) << "the room left took no submission";
    EXPECT_EQ(Posted.Refused.size(), 5u) << "the full disk never refused a submission";
    EXPECT_TRUE(Posted.Unanswered.empty()) << "the server went down on a full disk";

    ASSERT_TRUE(test::LimitFileSizeOf(server.Process->Pid(), std::nullopt));
    EXPECT_EQ(PostDays(server, next, 10), 10) << "with room again";
    server.Process->Signal(SIGTERM);
    EXPECT_EQ(server.Process->Wait(std::chrono::seconds(30)), 0);

    TRunningServer restarted = Start(false);
    ASSERT_FALSE(restarted.Cookie.empty());
    EXPECT_EQ(PostDays(restarted, next, 5), 5);
    restarted.Process->Signal(SIGTERM);
    EXPECT_EQ(restarted.Process->Wait(std::chrono::seconds(30)), 0);
    ExpectStoredAsAnswered();
}

// Another program that reads the file while the server runs (a backup script, the sqlite3 shell) must
// find the server's locks in place: otherwise, as the last user it thinks it is, it would fold the
// write-ahead log into the file and delete it under the running server, whose next commits would go
// to a deleted file.
TEST_P(ServerFaults, AnotherProgramReadingTheFileLeavesTheServersLogInPlace) {
    TRunningServer server = Start(true);
    ASSERT_FALSE(server.Cookie.empty());
    TDate next(2022, 3, 1);
    EXPECT_EQ(PostDays(server, next, 3), 3);
    const fs::path database = Dir / "Database" / "Orvanta.db";
    ASSERT_TRUE(fs::exists(database.string() + "-wal"));
    {
        TSQLite3DB reader(database.string(), 1000, GetParam());
        reader.Open();
        EXPECT_EQ(reader.QueryText("PRAGMA integrity_check;"), "ok");
    }
    EXPECT_TRUE(fs::exists(database.string() + "-wal")) << "the server's log was taken away while it runs";
    EXPECT_EQ(PostDays(server, next, 3), 3);
    {
        TSQLite3DB reader(database.string(), 1000, GetParam());
        reader.Open();
        EXPECT_EQ(reader.QueryInt64("select count(*) from Mark where CategoryID=1 and ClassID<=5 and date(CreateDate) "
                                    "between " + SqlDay(TDate(2022, 3, 1)) + " and " + SqlDay(TDate(2022, 3, 6)) + ";"),
                  6 * kClassesPerPost);
    }
    server.Process->Signal(SIGTERM);
    EXPECT_EQ(server.Process->Wait(std::chrono::seconds(30)), 0);
}

INSTANTIATE_TEST_SUITE_P(KeyOrNot, ServerFaults, ::testing::Values(std::string(), std::string("k3y for the server")),
                         KeyName);

}  // namespace
}  // namespace orvanta
