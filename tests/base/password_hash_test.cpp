// Password hashes: argon2id only, never clear text, at most two computations at once in the process,
// and the stand-in check for names that do not exist.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/password_hash.h"

namespace orvanta {
namespace {

TEST(PasswordHash, HashesAreArgon2idAndVerify) {
    const std::string hash = HashPassword("correct horse");
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_EQ(hash.find("correct horse"), std::string::npos);
    EXPECT_TRUE(VerifyPassword(hash, "correct horse"));
    EXPECT_FALSE(VerifyPassword(hash, "correct horsE"));
    EXPECT_NE(HashPassword("correct horse"), hash);  // salted
    // A stored value that is no hash never matches, not even itself.
    EXPECT_FALSE(VerifyPassword("secret", "secret"));
}

TEST(PasswordHash, TheDummyCheckDoesTheWorkOfOneVerification) {
    PrepareDummyHash();
    const long long before = PasswordHashLoad().Started;
    VerifyAgainstDummyHash("anything");
    VerifyAgainstDummyHash("");
    EXPECT_EQ(PasswordHashLoad().Started, before + 2);
}

TEST(PasswordHash, NoMoreThanTwoComputationsRunAtOnce) {
    const std::string hash = HashPassword("pw-12345678");
    ResetPasswordHashPeak();
    const long long before = PasswordHashLoad().Started;
    std::atomic<int> matched{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            if (i % 2 == 0) {
                if (VerifyPassword(hash, "pw-12345678")) ++matched;
            } else {
                EXPECT_FALSE(HashPassword("other").empty());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    const TPasswordHashLoad load = PasswordHashLoad();
    EXPECT_EQ(matched, 4);
    EXPECT_EQ(load.Started, before + 8);
    EXPECT_EQ(load.Running, 0);
    EXPECT_LE(load.Peak, kMaxConcurrentPasswordHashes);
    EXPECT_GE(load.Peak, 1);
}

}  // namespace
}  // namespace orvanta
