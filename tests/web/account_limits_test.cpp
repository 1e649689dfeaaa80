// The sign-in throttle and the registration quota on a clock the test moves: limits per name and per
// address, the doubling back-off, what a success clears, parallel attempts and the size bound.
#include "web/account_limits.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

class TSignInThrottleTest : public ::testing::Test {
protected:
    TLimitClock::time_point Now = TLimitClock::time_point{} + 1000h;
    // Decides at once instead of waiting for running attempts (the waiting has a test of its own).
    TSignInThrottle Throttle{[this] { return Now; }, TSignInThrottle::kCapacity, 0ms};
    const std::string Amy = TSignInThrottle::NameKey("amy");

    // One whole attempt that fails; false when it was not even admitted.
    bool Fail(const std::string& nameKey, const std::string& address = "10.0.0.1") {
        if (!Throttle.Admit(nameKey, address)) return false;
        (void)Throttle.Failed(nameKey, address);
        return true;
    }
};

TEST_F(TSignInThrottleTest, NameKeysIgnoreCaseAndWidthAndStaySmall) {
    EXPECT_EQ(TSignInThrottle::NameKey("Amy"), Amy);
    EXPECT_EQ(TSignInThrottle::NameKey("ＡＭＹ"), Amy);
    EXPECT_NE(TSignInThrottle::NameKey("amy2"), Amy);
    EXPECT_EQ(TSignInThrottle::NameKey(std::string(100000, 'x')).size(), Amy.size());
}

TEST_F(TSignInThrottleTest, FiveFailuresOfANameThenABackOffThatDoublesUpToFifteenMinutes) {
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Fail(Amy)) << i;
    ASSERT_TRUE(Throttle.Admit(Amy, "10.0.0.1"));
    const auto started = Throttle.Failed(Amy, "10.0.0.1");
    EXPECT_TRUE(started.NameThrottleStarted);
    EXPECT_FALSE(started.AddressThrottleStarted);
    EXPECT_FALSE(started.BeyondLimit);
    // Refused from every address, and other names are not concerned.
    EXPECT_FALSE(Throttle.Admit(Amy, "10.0.0.2"));
    EXPECT_TRUE(Fail(TSignInThrottle::NameKey("bob")));

    const std::chrono::seconds backoffs[] = {30s, 60s, 120s, 240s, 480s, 900s, 900s};
    for (std::size_t i = 0; i < std::size(backoffs); ++i) {
        Now += backoffs[i] - 1s;
        EXPECT_FALSE(Throttle.Admit(Amy, "10.0.0.1")) << i;
        Now += 1s;
        ASSERT_TRUE(Throttle.Admit(Amy, "10.0.0.1")) << i;
        // One attempt at a time once throttled.
        EXPECT_FALSE(Throttle.Admit(Amy, "10.0.0.3")) << i;
        const auto news = Throttle.Failed(Amy, "10.0.0.1");
        EXPECT_TRUE(news.BeyondLimit) << i;
        EXPECT_FALSE(news.NameThrottleStarted) << i;
    }
    // Fifteen quiet minutes after the last failure forget it all.
    Now += 900s + 1s;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Fail(Amy)) << i;
    EXPECT_TRUE(Throttle.Admit(Amy, "10.0.0.1"));
}

TEST_F(TSignInThrottleTest, FailuresOlderThanTheWindowDoNotCount) {
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Fail(Amy));
    Now += 15min + 1s;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Fail(Amy));
    EXPECT_TRUE(Throttle.Admit(Amy, "10.0.0.1"));
}

TEST_F(TSignInThrottleTest, ASuccessClearsTheNameButNotTheAddress) {
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Fail(Amy));
    ASSERT_TRUE(Throttle.Admit(Amy, "10.0.0.1"));
    Throttle.Succeeded(Amy, "10.0.0.1");
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Fail(Amy));
    EXPECT_TRUE(Throttle.Admit(Amy, "10.0.0.1"));
    Throttle.Abandoned(Amy, "10.0.0.1");

    // Twenty failures from one address, over as many names, close it for every name; a success in
    // between clears nothing of the address.
    for (int i = 0; i < 20; ++i) {
        if (i == 10) {
            ASSERT_TRUE(Throttle.Admit(Amy, "10.0.0.9"));
            Throttle.Succeeded(Amy, "10.0.0.9");
        }
        const std::string name = TSignInThrottle::NameKey("user" + std::to_string(i));
        ASSERT_TRUE(Throttle.Admit(name, "10.0.0.9")) << i;
        EXPECT_EQ(Throttle.Failed(name, "10.0.0.9").AddressThrottleStarted, i == 19) << i;
    }
    EXPECT_FALSE(Throttle.Admit(TSignInThrottle::NameKey("fresh"), "10.0.0.9"));
    EXPECT_TRUE(Throttle.Admit(TSignInThrottle::NameKey("fresh"), "10.0.0.8"));
}

TEST_F(TSignInThrottleTest, RunningAttemptsOfANameCountAgainstItsLimit) {
    // Parallel guesses of one name: only five get through to a password check.
    int admitted = 0;
    for (int i = 0; i < 20; ++i) admitted += Throttle.Admit(Amy, "10.0.0." + std::to_string(i)) ? 1 : 0;
    EXPECT_EQ(admitted, 5);
    // A staff room behind one address signing in at once is not held up.
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(Throttle.Admit(TSignInThrottle::NameKey("teacher" + std::to_string(i)), "10.9.9.9")) << i;
}

// Attempts beyond the running ones wait for them: admitted when those succeed, refused when they fail.
TEST_F(TSignInThrottleTest, AttemptsBeyondTheRunningOnesWaitForTheirOutcome) {
    for (const bool succeed : {true, false}) {
        TSignInThrottle throttle([this] { return Now; });
        const std::string shared = TSignInThrottle::NameKey(succeed ? "duty" : "victim");
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(throttle.Admit(shared, "10.0.0.1"));
        std::vector<std::future<bool>> waiting;
        for (int i = 0; i < 3; ++i)
            waiting.push_back(std::async(std::launch::async, [&] { return throttle.Admit(shared, "10.0.0.2"); }));
        for (int i = 0; i < 5; ++i) {
            if (succeed)
                throttle.Succeeded(shared, "10.0.0.1");
            else
                (void)throttle.Failed(shared, "10.0.0.1");
        }
        for (auto& admitted : waiting) EXPECT_EQ(admitted.get(), succeed);
    }
}

TEST_F(TSignInThrottleTest, TheTableStaysBounded) {
    TSignInThrottle small([this] { return Now; }, 50);
    for (int i = 0; i < 1000; ++i) {
        const std::string name = TSignInThrottle::NameKey("n" + std::to_string(i));
        const std::string address = "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256);
        if (small.Admit(name, address)) (void)small.Failed(name, address);
        EXPECT_LE(small.Size(), 50u);
    }
}

TEST(RegistrationQuota, FivePerAddressAndHour) {
    TLimitClock::time_point now = TLimitClock::time_point{} + 1000h;
    TRegistrationQuota quota([&] { return now; });
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(quota.Take("10.0.0.1")) << i;
    EXPECT_FALSE(quota.Take("10.0.0.1"));
    EXPECT_TRUE(quota.Take("10.0.0.2"));
    // A registration that did not happen gives its place back.
    quota.GiveBack("10.0.0.2");
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(quota.Take("10.0.0.2")) << i;
    now += 59min;
    EXPECT_FALSE(quota.Take("10.0.0.1"));
    now += 1min;
    EXPECT_TRUE(quota.Take("10.0.0.1"));
}

}  // namespace
}  // namespace orvanta
