// Server-side sessions of signed-in visitors. A session is created only by a sign-in; a request is
// tied to it by a random 128-bit id in an HttpOnly cookie. A session idle for longer than the
// time-out is gone; a time-out of 0 means sessions never expire while the program runs.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/thread_annotations.h"

namespace orvanta {

// Thread-safety: every public call may come from any thread; Mutex_ guards the sessions, the time-out
// and the time of the last sweep, and each call holds it for its whole work (values are copied out).
class TSessionStore {
public:
    static constexpr const char* kCookieName = "OrvantaSession";
    using TValues = std::map<std::string, std::string>;

    void SetTimeout(std::chrono::milliseconds timeout) EXCLUDES(Mutex_);
    std::chrono::milliseconds Timeout() const EXCLUDES(Mutex_);

    // The values of the live session with this id, renewing its idle time; nothing when there is no
    // such session or it has expired.
    std::optional<TValues> Touch(const std::string& id) EXCLUDES(Mutex_);
    // A new session holding values; returns its id.
    std::string Create(TValues values) EXCLUDES(Mutex_);
    // Sets one value of a live session; false when the session does not exist (any more).
    [[nodiscard]] bool SetValue(const std::string& id, const std::string& name, const std::string& value)
        EXCLUDES(Mutex_);
    void Remove(const std::string& id) EXCLUDES(Mutex_);
    // Ends every session whose "UserID" is userId except the one with id keep (after a password change,
    // whoever signed in with the old password is out); returns how many ended.
    std::size_t RemoveOtherSessionsOf(const std::string& userId, const std::string& keep) EXCLUDES(Mutex_);
    std::size_t Count() EXCLUDES(Mutex_);

    // 32 lower-case hex digits from the system's cryptographic random source.
    static std::string NewSessionId();
    // The Set-Cookie value that hands the id to the browser.
    static std::string CookieFor(const std::string& id);
    // The Set-Cookie value that makes the browser drop the session cookie.
    static std::string ExpiredCookie();

private:
    using TClock = std::chrono::steady_clock;
    struct TSession {
        TValues Values;
        TClock::time_point LastUse;
    };
    [[nodiscard]] bool ExpiredLocked(const TSession& session, TClock::time_point now) const REQUIRES(Mutex_);
    void PurgeLocked(TClock::time_point now) REQUIRES(Mutex_);

    mutable TMutex Mutex_;
    std::unordered_map<std::string, TSession> Sessions_ GUARDED_BY(Mutex_);
    std::chrono::milliseconds Timeout_ GUARDED_BY(Mutex_){3600000};
    TClock::time_point LastPurge_ GUARDED_BY(Mutex_){};
};

}  // namespace orvanta
