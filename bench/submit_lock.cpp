// orvanta-bench-submit-lock: how long a mark submission holds the main database's connection lock, the
// lock every other submission (and the home page's class count) waits for.
//
//   orvanta-bench-submit-lock --home DATA [--posts N] [--oversize N]
//
// DATA is a data folder the server has started on (a generated school: see bench/README.md); the bench
// changes its marks, so give it a copy. It starts the real service in this process on a free 127.0.0.1
// port, signs an administrator in by creating the session directly (generated users have no password),
// and posts PostClassMark over loopback exactly as the site's form does: one score for every active
// class of the school, the bodies alternating so that every post rewrites every score. Meanwhile a
// probe thread takes and leaves the connection lock over and over; the longest it had to wait during
// a post is the time that post held the lock (give or take the probe's pause of some 50 microseconds).
//
// --oversize N: afterwards N posts of just under 1 MiB that name the school's classes over and over
// (the biggest body the server reads), to show what such a post costs under the lock.
//
// Prints per kind of post: the reply (and how often), the client's reply time and the lock hold time
// as median, 90th percentile and maximum.
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/dates.h"
#include "host/host.h"
#include "web/http_server.h"

namespace {

using namespace orvanta;
using TClock = std::chrono::steady_clock;

class TBenchFrontEnd : public TStartUpFrontEnd {
public:
    void ShowError(const std::string& message) override { std::cerr << message << std::endl; }
    std::optional<std::string> AskForPort(int, int) override { return std::nullopt; }
};

// Takes and leaves the lock in a loop; Longest() is the longest wait since the last Reset().
class TLockProbe {
public:
    explicit TLockProbe(TSQLite3DB& connection) : Connection_(connection), Thread_([this] { Run(); }) {}
    ~TLockProbe() {
        Stop_ = true;
        Thread_.join();
    }
    void Reset() { LongestNs_ = 0; }
    double LongestMs() const { return static_cast<double>(LongestNs_.load()) / 1e6; }

private:
    void Run() {
        while (!Stop_) {
            const auto before = TClock::now();
            Connection_.Lock();
            const auto after = TClock::now();
            Connection_.Unlock();
            const long long waited = std::chrono::duration_cast<std::chrono::nanoseconds>(after - before).count();
            long long seen = LongestNs_;
            while (waited > seen && !LongestNs_.compare_exchange_weak(seen, waited)) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    TSQLite3DB& Connection_;
    std::atomic<bool> Stop_{false};
    std::atomic<long long> LongestNs_{0};
    std::thread Thread_;
};

std::string Post(int port, const std::string& cookie, const std::string& body) {
    Poco::Net::HTTPClientSession session("127.0.0.1", static_cast<Poco::UInt16>(port));
    session.setTimeout(Poco::Timespan(600, 0));
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, "/PostClassMark", Poco::Net::HTTPMessage::HTTP_1_1);
    request.setContentType("application/x-www-form-urlencoded");
    request.setContentLength(static_cast<std::streamsize>(body.size()));
    request.set("Cookie", cookie);
    session.sendRequest(request) << body;
    Poco::Net::HTTPResponse response;
    std::ostringstream reply;
    reply << session.receiveResponse(response).rdbuf();
    return std::to_string(static_cast<int>(response.getStatus())) + " \"" + reply.str() + "\"";
}

struct TFigures {
    std::map<std::string, int> Replies;
    std::vector<double> ReplyMs, LockMs;
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

void Print(const std::string& what, std::size_t bytes, const TFigures& figures) {
    std::printf("%s (%zu bytes)\n  replies:", what.c_str(), bytes);
    for (const auto& [reply, count] : figures.Replies) std::printf(" %s x%d", reply.c_str(), count);
    std::printf("\n  reply ms   median %9.3f  p90 %9.3f  max %9.3f\n", Percentile(figures.ReplyMs, 0.5),
                Percentile(figures.ReplyMs, 0.9), Percentile(figures.ReplyMs, 1));
    std::printf("  lock ms    median %9.3f  p90 %9.3f  max %9.3f\n", Percentile(figures.LockMs, 0.5),
                Percentile(figures.LockMs, 0.9), Percentile(figures.LockMs, 1));
}

TFigures Measure(TLockProbe& probe, int port, const std::string& cookie, const std::vector<std::string>& bodies, int posts) {
    TFigures figures;
    for (int n = 0; n < posts; ++n) {
        probe.Reset();
        const auto start = TClock::now();
        const std::string reply = Post(port, cookie, bodies[static_cast<std::size_t>(n) % bodies.size()]);
        figures.ReplyMs.push_back(std::chrono::duration<double, std::milli>(TClock::now() - start).count());
        // The probe may still be waiting for a lock the post has just left.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        figures.LockMs.push_back(probe.LongestMs());
        ++figures.Replies[reply];
    }
    return figures;
}

int Usage() {
    std::cerr << "usage: orvanta-bench-submit-lock --home DATA [--posts N] [--oversize N]\n";
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    std::string home;
    int posts = 200, oversize = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        if (arg == "--home") home = argv[++i];
        else if (arg == "--posts") posts = std::atoi(argv[++i]);
        else if (arg == "--oversize") oversize = std::atoi(argv[++i]);
        else return Usage();
    }
    if (home.empty() || posts < 1 || oversize < 0) return Usage();

    TServiceState state;
    TBenchFrontEnd frontEnd;
    THost host(state, frontEnd);
    THostOptions options;
    options.AppFolder = home;
    options.Port = 0;
    options.AlwaysStartService = true;
    options.ProgramName = "orvanta-bench";
    try {
        host.StartUp(options);
    } catch (const EStartUpAborted& aborted) {
        return aborted.ExitCode;
    }
    if (!state.Server || !state.Server->IsActive()) {
        std::cerr << "the service did not start\n";
        return 1;
    }
    const int port = state.Server->Port();
    TSQLite3DB& connection = state.MainDb->Connection();

    long long adminId = 0, categoryId = 0, top = 0, classCount = 0;
    std::vector<long long> classes;
    {
        TConnectionLockGuard lock(connection);
        adminId = connection.QueryInt64("select ifnull(min(UserID),0) from User where UserType=2");
        // The first visible category scored once a day on a scheme of its own (not rule by rule).
        auto category = connection.Query(
            "select c.CategoryID,ifnull(s.Max,100) from Category c left join ScoreScheme s on "
            "s.ScoreSchemeID=c.ScoreSchemeID where c.Visibled=1 and c.Optional=0 and c.CategoryID not in "
            "(select ParentID from Category) and c.CategoryID not in (select CategoryID from ScoreStandard) "
            "order by c.ViewIndex,c.CategoryID limit 1");
        if (category->Rewind()) {
            categoryId = category->ReadInteger(0);
            top = category->ReadInteger(1);
        }
        auto rows = connection.Query("select ClassID from Class where Actived=1 order by ClassID");
        for (rows->Rewind(); !rows->AtEnd(); rows->MoveNext()) classes.push_back(rows->ReadInteger(0));
        classCount = static_cast<long long>(classes.size());
    }
    if (adminId == 0 || categoryId == 0 || classes.empty()) {
        std::cerr << "the data folder needs an administrator, a per-day category and active classes\n";
        return 1;
    }
    const std::string cookie = std::string(TSessionStore::kCookieName) + "=" +
                               state.Server->Sessions().Create({{"Status", "Online"},
                                                                {"UserID", std::to_string(adminId)},
                                                                {"UserType", "2"},
                                                                {"UserName", "bench"}});

    const std::string head = "seed=0.5&selCategory=" + std::to_string(categoryId) +
                             "&CategoryDetailed=0&selPeriod=0&txtCreateDate=" + TDate::Today().Iso();
    std::vector<std::string> bodies;
    for (int variant = 0; variant < 2; ++variant) {
        std::string body = head;
        for (std::size_t k = 0; k < classes.size(); ++k)
            body += "&txtClassScore-" + std::to_string(classes[k]) + "=" +
                    std::to_string(top - static_cast<long long>((k + static_cast<std::size_t>(variant)) % 2));
        bodies.push_back(body);
    }

    std::printf("orvanta-bench-submit-lock: %lld active classes, category %lld, scores %lld and %lld, %d posts\n\n",
                classCount, categoryId, top - 1, top, posts);
    TLockProbe probe(connection);
    (void)Measure(probe, port, cookie, bodies, 10);  // warm the caches
    Print("all active classes", bodies[0].size(), Measure(probe, port, cookie, bodies, posts));

    if (oversize > 0) {
        std::string body = head;
        constexpr std::size_t kLimit = 1024 * 1024;
        std::size_t fields = 0;
        for (std::size_t k = 0;; ++k) {
            const std::string field = "&txtClassScore-" + std::to_string(classes[k % classes.size()]) + "=" +
                                      std::to_string(top - static_cast<long long>(k % 2));
            if (body.size() + field.size() > kLimit) break;
            body += field;
            ++fields;
        }
        std::printf("\n");
        Print("oversize: " + std::to_string(fields) + " class fields", body.size(),
              Measure(probe, port, cookie, {body}, oversize));
    }

    host.ShutDown(false);
    return 0;
}
