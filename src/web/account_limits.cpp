/*
 * Counts sign-in failures per user-name digest and per client address in one bounded table, and
 * registrations per address in another. A sign-in passes Admit, which may wait on Changed_ while
 * attempts of the same name are running. It then ends in exactly one of Failed, Succeeded or
 * Abandoned, each of which lowers the entry's Pending count again. Every public call takes Mutex_,
 * and Current brings an entry up to date before each use. Registrations keep the times of recent
 * ones and drop those older than the window.
 */
#include "web/account_limits.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

#include "base/user_text.h"

namespace orvanta {

namespace {

// Longer names exist in no account; they are digested as sent instead of being folded first.
constexpr std::size_t kLongestFoldedName = 256;

// An unkeyed 16-byte BLAKE2b digest written as 32 lowercase hex digits; sodium_init may be called
// repeatedly, and only a negative result means failure.
std::string HexDigest(std::string_view text) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       nullptr, 0);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
    return out;
}

// Names get "n:" and addresses "a:", so both share one table without clashing.
std::string AddressKey(const std::string& address) { return "a:" + address; }

}  // namespace

TSignInThrottle::TSignInThrottle(TNowFunction now, std::size_t capacity, std::chrono::milliseconds waitLimit)
    : Now_(std::move(now)), WaitLimit_(waitLimit), Entries_(capacity) {}

std::string TSignInThrottle::NameKey(const std::string& userName) {
    return "n:" + HexDigest(userName.size() <= kLongestFoldedName ? UserNameKey(userName) : userName);
}

// Touch may evict the entry used longest ago, even another key's. While throttled, quiet time
// counts from the last failure, otherwise from the window start: failures at 0 and 10 min are
// forgotten just after 15 min.
TSignInThrottle::TEntry& TSignInThrottle::Current(const std::string& key, TLimitClock::time_point now) {
    TEntry& entry = Entries_.Touch(key);
    // A window that passed without a failure forgets the failures and any back-off (running attempts
    // stay counted).
    const bool quiet = entry.Backoffs > 0 ? now - entry.LastFailure > kWindow : now - entry.WindowStart > kWindow;
    if (entry.Failures > 0 && quiet) {
        const int pending = entry.Pending;
        entry = TEntry{};
        entry.Pending = pending;
    }
    return entry;
}

// 3 failures with 2 running make 5, not under kNameLimit, so Wait; with 1 running, Admit.
TSignInThrottle::TVerdict TSignInThrottle::NameVerdict(const TEntry& entry, TLimitClock::time_point now) {
    if (entry.Backoffs > 0) {
        if (now < entry.BlockedUntil) return TVerdict::Refuse;
        return entry.Pending == 0 ? TVerdict::Admit : TVerdict::Wait;  // one try per back-off
    }
    if (entry.Failures >= kNameLimit) return TVerdict::Refuse;
    return entry.Failures + entry.Pending < kNameLimit ? TVerdict::Admit : TVerdict::Wait;
}

// Running attempts count only after a failure: 0 failures with 50 running admits, 5 failures with
// 15 running (20) refuses, and an address is never waited for.
bool TSignInThrottle::AddressAdmits(const TEntry& entry, TLimitClock::time_point now) {
    if (entry.Backoffs > 0) return now >= entry.BlockedUntil && entry.Pending == 0;
    const int running = entry.Failures > 0 ? entry.Pending : 0;
    return entry.Failures + running < kAddressLimit;
}

// A failure during back-off number n blocks for 30 s times 2^n: 60, 120, 240, 480, then 960 capped
// to 900 s; the shift stops at 10. beyond is only ever set, so one flag serves both calls in
// Failed.
bool TSignInThrottle::CountFailure(TEntry& entry, int limit, TLimitClock::time_point now, bool& beyond) {
    entry.Pending = std::max(0, entry.Pending - 1);
    if (entry.Failures == 0) entry.WindowStart = now;
    ++entry.Failures;
    entry.LastFailure = now;
    if (entry.Backoffs > 0) {
        beyond = true;
        const auto backoff = std::min<TLimitClock::duration>(kFirstBackoff * (1LL << std::min(entry.Backoffs, 10)),
                                                              kMaxBackoff);
        entry.BlockedUntil = now + backoff;
        ++entry.Backoffs;
        return false;
    }
    if (entry.Failures < limit) return false;
    entry.BlockedUntil = now + kFirstBackoff;
    entry.Backoffs = 1;
    return true;
}

// The deadline uses the steady clock, not Now_. The address is judged only once the name admits,
// and it refuses rather than waits; an admitted attempt then counts as running for both keys.
bool TSignInThrottle::Admit(const std::string& nameKey, const std::string& address) {
    const auto deadline = std::chrono::steady_clock::now() + WaitLimit_;
    TMutexLock lock(Mutex_);
    for (bool waited = false;; waited = true) {
        const auto now = Now_();
        const TVerdict verdict = NameVerdict(Current(nameKey, now), now);
        if (verdict == TVerdict::Refuse) return false;
        if (verdict == TVerdict::Wait) {
            // After the deadline the state is judged once more, then a wait is a refusal.
            if (waited && std::chrono::steady_clock::now() >= deadline) return false;
            // Wakes on any finished attempt or at the deadline, then judges again.
            Changed_.wait_until(lock, deadline);
            continue;
        }
        TEntry& place = Current(AddressKey(address), now);
        if (!AddressAdmits(place, now)) return false;
        ++place.Pending;
        // Touching the address may have made room by dropping the name's entry: look it up again.
        ++Current(nameKey, now).Pending;
        return true;
    }
}

TSignInThrottle::TFailureNews TSignInThrottle::Failed(const std::string& nameKey, const std::string& address) {
    const auto now = Now_();
    TMutexLock lock(Mutex_);
    TFailureNews news;
    news.NameThrottleStarted = CountFailure(Current(nameKey, now), kNameLimit, now, news.BeyondLimit);
    news.AddressThrottleStarted = CountFailure(Current(AddressKey(address), now), kAddressLimit, now, news.BeyondLimit);
    Changed_.notify_all();
    return news;
}

void TSignInThrottle::Succeeded(const std::string& nameKey, const std::string& address) {
    const auto now = Now_();
    TMutexLock lock(Mutex_);
    TEntry& name = Current(nameKey, now);
    // The name's failures are forgotten; attempts of it still running stay counted.
    const int pending = std::max(0, name.Pending - 1);
    name = TEntry{};
    name.Pending = pending;
    TEntry& place = Current(AddressKey(address), now);
    place.Pending = std::max(0, place.Pending - 1);
    Changed_.notify_all();
}

void TSignInThrottle::Abandoned(const std::string& nameKey, const std::string& address) {
    const auto now = Now_();
    TMutexLock lock(Mutex_);
    // Each key only loses one running attempt; no failure is counted or cleared.
    for (const std::string& key : {nameKey, AddressKey(address)}) {
        TEntry& entry = Current(key, now);
        entry.Pending = std::max(0, entry.Pending - 1);
    }
    Changed_.notify_all();
}

std::size_t TSignInThrottle::Size() {
    TMutexLock lock(Mutex_);
    return Entries_.Size();
}

// ---------------------------------------------------------------------------------------------

TRegistrationQuota::TRegistrationQuota(TNowFunction now, std::size_t capacity)
    : Now_(std::move(now)), Entries_(capacity) {}

// A sliding window: times at least kWindow old are dropped first. Then the 6th registration within
// an hour is refused, and a refusal records no time.
bool TRegistrationQuota::Take(const std::string& address) {
    const auto now = Now_();
    TMutexLock lock(Mutex_);
    auto& times = Entries_.Touch(address);
    while (!times.empty() && now - times.front() >= kWindow) times.pop_front();
    if (static_cast<int>(times.size()) >= kLimit) return false;
    times.push_back(now);
    return true;
}

void TRegistrationQuota::GiveBack(const std::string& address) {
    TMutexLock lock(Mutex_);
    // Find does not refresh the entry's age; if the entry was evicted meanwhile, nothing is given
    // back.
    if (auto* times = Entries_.Find(address); times && !times->empty()) times->pop_back();
}

}  // namespace orvanta
