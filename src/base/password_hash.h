// Password credentials are stored only as argon2id hashes (libsodium's crypto_pwhash_str format).
//
// One argon2id computation takes tens of megabytes and a quarter of a second of one core, so the
// process never runs more than kMaxConcurrentPasswordHashes of them at once (hashing and verifying
// alike): a burst of sign-ins queues for a slot instead of exhausting memory or starving the pages.
// Thread-safety: every function may be called from any thread; the slots are a counting semaphore
// under one internal mutex.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvanta {

inline constexpr int kMaxConcurrentPasswordHashes = 2;
// A caller that cannot get a slot within this time gets EPasswordHashBusy instead of waiting on.
inline constexpr std::chrono::seconds kPasswordHashWaitLimit{30};

class EPasswordHashBusy : public std::runtime_error {
public:
    EPasswordHashBusy() : std::runtime_error("password hashing is busy") {}
};

std::string HashPassword(std::string_view password);
[[nodiscard]] bool VerifyPassword(const std::string& storedHash, std::string_view password);
// Verifies the password against a hash of a random secret made once per process and always
// answers false: a sign-in for a name that does not exist costs what one for an existing name costs.
void VerifyAgainstDummyHash(std::string_view password);
// Makes that dummy hash now (the service calls it at start), so the first such sign-in is no slower.
void PrepareDummyHash();
// A random password of the given length from an unambiguous alphabet (for generated accounts).
std::string RandomPassword(std::size_t length = 10);

// What the slots have seen: computations running now, the most that ever ran at once (since the last
// reset), and how many were started in all. For the console's diagnostics and the tests.
struct TPasswordHashLoad {
    int Running = 0;
    int Peak = 0;
    long long Started = 0;
};
TPasswordHashLoad PasswordHashLoad();
void ResetPasswordHashPeak();

}  // namespace orvanta
