/*
 * Keeps sessions in a hash map under one mutex, each holding its values and the steady-clock time
 * of last use. Touch, Create and SetValue drop a session found idle past the time-out and refresh
 * LastUse. Touch and Create also sweep the whole map, at most once every 30 seconds. Ids are
 * hex-encoded libsodium random bytes, made outside the lock.
 */
#include "web/session_store.h"

#include <sodium.h>

#include <stdexcept>

namespace orvanta {

namespace {
// Expired sessions are swept at most this often; a lookup checks its own session every time.
constexpr auto kPurgeInterval = std::chrono::seconds(30);
}  // namespace

void TSessionStore::SetTimeout(std::chrono::milliseconds timeout) {
    TMutexLock lock(Mutex_);
    // A negative time-out is clamped to 0, which ExpiredLocked reads as never expiring.
    Timeout_ = timeout.count() < 0 ? std::chrono::milliseconds(0) : timeout;
}

std::chrono::milliseconds TSessionStore::Timeout() const {
    TMutexLock lock(Mutex_);
    return Timeout_;
}

bool TSessionStore::ExpiredLocked(const TSession& session, TClock::time_point now) const {
    // Strictly greater: with a time-out of one hour, a session idle exactly one hour is still
    // alive.
    return Timeout_.count() > 0 && now - session.LastUse > Timeout_;
}

void TSessionStore::PurgeLocked(TClock::time_point now) {
    // Between sweeps, an expired session stays in the map until its own lookup or the next sweep
    // removes it.
    if (now - LastPurge_ < kPurgeInterval) return;
    LastPurge_ = now;
    for (auto it = Sessions_.begin(); it != Sessions_.end();) {
        if (ExpiredLocked(it->second, now))
            it = Sessions_.erase(it);
        else
            ++it;
    }
}

std::optional<TSessionStore::TValues> TSessionStore::Touch(const std::string& id) {
    TMutexLock lock(Mutex_);
    auto now = TClock::now();
    PurgeLocked(now);
    auto it = Sessions_.find(id);
    if (it == Sessions_.end()) return std::nullopt;
    if (ExpiredLocked(it->second, now)) {
        Sessions_.erase(it);
        return std::nullopt;
    }
    // Only a live session is renewed. Its values are returned as a copy, so callers read them
    // outside the lock.
    it->second.LastUse = now;
    return it->second.Values;
}

std::string TSessionStore::Create(TValues values) {
    // The id is made before the lock, so drawing random bytes does not hold up other threads.
    std::string id = NewSessionId();
    TMutexLock lock(Mutex_);
    auto now = TClock::now();
    PurgeLocked(now);
    Sessions_[id] = TSession{std::move(values), now};
    return id;
}

bool TSessionStore::SetValue(const std::string& id, const std::string& name, const std::string& value) {
    TMutexLock lock(Mutex_);
    // Unlike Touch and Create, this call does not sweep.
    auto now = TClock::now();
    auto it = Sessions_.find(id);
    if (it == Sessions_.end()) return false;
    if (ExpiredLocked(it->second, now)) {
        Sessions_.erase(it);
        return false;
    }
    it->second.Values[name] = value;
    it->second.LastUse = now;
    return true;
}

void TSessionStore::Remove(const std::string& id) {
    TMutexLock lock(Mutex_);
    Sessions_.erase(id);
}

std::size_t TSessionStore::RemoveOtherSessionsOf(const std::string& userId, const std::string& keep) {
    TMutexLock lock(Mutex_);
    std::size_t removed = 0;
    for (auto it = Sessions_.begin(); it != Sessions_.end();) {
        const auto user = it->second.Values.find("UserID");
        // The kept session is skipped by id. Sessions of the user that have already expired are
        // removed and counted too.
        if (it->first != keep && user != it->second.Values.end() && user->second == userId) {
            it = Sessions_.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

std::size_t TSessionStore::Count() {
    TMutexLock lock(Mutex_);
    // Resetting LastPurge_ forces a full sweep, so the count covers live sessions only.
    LastPurge_ = {};
    PurgeLocked(TClock::now());
    return Sessions_.size();
}

std::string TSessionStore::NewSessionId() {
    // Repeated calls are allowed: sodium_init returns 1 when already initialised, and only a
    // negative result is failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    static const char* digits = "0123456789abcdef";
    std::string id;
    id.reserve(32);
    for (unsigned char b : bytes) {
        // High nibble first: the byte 0x3c gives "3c".
        id.push_back(digits[b >> 4]);
        id.push_back(digits[b & 0x0F]);
    }
    return id;
}

std::string TSessionStore::CookieFor(const std::string& id) {
    // Without Expires or Max-Age the cookie lasts for the browser session; SameSite=Lax keeps it
    // off cross-site subrequests.
    return std::string(kCookieName) + "=" + id + "; Path=/; HttpOnly; SameSite=Lax";
}

std::string TSessionStore::ExpiredCookie() {
    // An empty value with Max-Age=0 makes the browser delete the cookie now.
    return std::string(kCookieName) + "=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0";
}

}  // namespace orvanta
