// Server-side sessions: ids, values, idle time-out.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "web/session_store.h"

namespace orvanta {
namespace {

// Draws 100 ids and requires each to be exactly 32 lowercase hex digits; the set must end with 100
// entries, so no id repeats within the sample.
TEST(SessionStore, IdsAreRandom128BitHex) {
    std::set<std::string> ids;
    for (int i = 0; i < 100; ++i) {
        std::string id = TSessionStore::NewSessionId();
        ASSERT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 100u);
    // CookieFor puts the id into the cookie value unchanged, with the path, HttpOnly and SameSite
    // attributes fixed.
    EXPECT_EQ(TSessionStore::CookieFor("ab"), "OrvantaSession=ab; Path=/; HttpOnly; SameSite=Lax");
}

TEST(SessionStore, ValuesLiveUntilRemoved) {
    TSessionStore store;
    std::string id = store.Create({{"Status", "Online"}, {"UserID", "3"}});
    auto values = store.Touch(id);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->at("UserID"), "3");
    EXPECT_TRUE(store.SetValue(id, "Status", "Offline"));
    EXPECT_EQ(store.Touch(id)->at("Status"), "Offline");
    EXPECT_FALSE(store.Touch("unknown"));
    EXPECT_FALSE(store.SetValue("unknown", "Status", "Online"));
    store.Remove(id);
    EXPECT_FALSE(store.Touch(id));
    EXPECT_EQ(store.Count(), 0u);
}

// The timeout in force when a session is touched decides expiry, not the one set at creation. The
// session made under 1 ms survives 20 ms while the timeout is 0. The one made under 0 expires once
// 1 ms is set again, and then Count no longer includes either.
TEST(SessionStore, IdleSessionsExpireAndZeroMeansNever) {
    TSessionStore store;
    store.SetTimeout(std::chrono::milliseconds(1));
    std::string expiring = store.Create({{"Status", "Online"}});
    store.SetTimeout(std::chrono::milliseconds(0));
    std::string lasting = store.Create({{"Status", "Online"}});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(store.Touch(expiring));  // no time-out while it is 0
    store.SetTimeout(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(store.Touch(expiring));
    EXPECT_FALSE(store.SetValue(lasting, "Status", "Offline"));
    EXPECT_EQ(store.Count(), 0u);
}

}  // namespace
}  // namespace orvanta
