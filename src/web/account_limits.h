// The limits that keep guessing and mass registration slow: failed sign-ins per user name and per
// client address, and registrations per client address. Both tables are bounded; when one is full the
// entry touched longest ago makes room.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

#include "base/thread_annotations.h"

namespace orvanta {

using TLimitClock = std::chrono::steady_clock;
using TNowFunction = std::function<TLimitClock::time_point()>;

// A map with a size cap that forgets its least recently used entry when a new one would not fit.
// Thread-safety: none of its own; its owner's mutex guards it.
template <class TValue>
class TLruTable {
public:
    explicit TLruTable(std::size_t capacity) : Capacity_(capacity < 1 ? 1 : capacity) {}

    // The entry of key, made (default value) when missing; it becomes the most recently used.
    TValue& Touch(const std::string& key) {
        auto it = Entries_.find(key);
        if (it != Entries_.end()) {
            Order_.splice(Order_.end(), Order_, it->second.Position);
            return it->second.Value;
        }
        while (Entries_.size() >= Capacity_) {
            Entries_.erase(Order_.front());
            Order_.pop_front();
        }
        Order_.push_back(key);
        auto& slot = Entries_[key];
        slot.Position = std::prev(Order_.end());
        return slot.Value;
    }
    TValue* Find(const std::string& key) {
        auto it = Entries_.find(key);
        return it == Entries_.end() ? nullptr : &it->second.Value;
    }
    std::size_t Size() const { return Entries_.size(); }

private:
    struct TSlot {
        TValue Value{};
        std::list<std::string>::iterator Position;
    };
    std::size_t Capacity_;
    std::list<std::string> Order_;  // least recently used first
    std::unordered_map<std::string, TSlot> Entries_;
};

// Failed sign-ins, per user name (compared without letter case) and per client address. Once a key
// has kNameLimit (names) or kAddressLimit (addresses: a school's staff share one NAT address) failures
// within kWindow, it is refused for a back-off of kFirstBackoff; every further failure doubles it, up
// to kMaxBackoff, until kWindow passes without a failure. A refused attempt is answered before any
// password check and counts for nothing. A success clears its name's count, never its address's.
// Attempts of one name that are still running count against its limit, so parallel guesses cannot
// slip past it: an attempt that would pass the limit if all running ones failed waits (at most
// waitLimit) until they have ended, and is then admitted or refused by what they came to. Several
// people signing in at once on one shared account so only queue. For addresses running attempts count
// only once the address has failed, so that a whole staff room signing in at once is never held up.
// Thread-safety: every call from any thread; Mutex_ guards the table, and waiting attempts sleep on
// Changed_, which every finished attempt notifies.
class TSignInThrottle {
public:
    static constexpr int kNameLimit = 5;
    static constexpr int kAddressLimit = 20;
    static constexpr std::chrono::seconds kWindow{15 * 60};
    static constexpr std::chrono::seconds kFirstBackoff{30};
    static constexpr std::chrono::seconds kMaxBackoff{15 * 60};
    static constexpr std::chrono::milliseconds kWaitLimit{20000};
    static constexpr std::size_t kCapacity = 20000;

    explicit TSignInThrottle(TNowFunction now = TLimitClock::now, std::size_t capacity = kCapacity,
                             std::chrono::milliseconds waitLimit = kWaitLimit);

    // The key of a user name: its folded form (base/user_text.h UserNameKey), digested, so that a
    // long name takes no more room than a short one.
    static std::string NameKey(const std::string& userName);

    // What a finished failure changed, for the log.
    struct TFailureNews {
        bool NameThrottleStarted = false;
        bool AddressThrottleStarted = false;
        bool BeyondLimit = false;  // the name or the address was throttled already before this failure
    };

    // Admits an attempt (it then runs until Failed, Succeeded or Abandoned), or refuses it: false. May
    // wait for running attempts of the same name (see above).
    [[nodiscard]] bool Admit(const std::string& nameKey, const std::string& address) EXCLUDES(Mutex_);
    TFailureNews Failed(const std::string& nameKey, const std::string& address) EXCLUDES(Mutex_);
    void Succeeded(const std::string& nameKey, const std::string& address) EXCLUDES(Mutex_);
    // The attempt ended without an answer (a storage error): it counts for nothing.
    void Abandoned(const std::string& nameKey, const std::string& address) EXCLUDES(Mutex_);

    std::size_t Size() EXCLUDES(Mutex_);

private:
    struct TEntry {
        int Failures = 0;
        int Pending = 0;
        int Backoffs = 0;  // back-offs imposed since the window began; 0 while not throttled
        TLimitClock::time_point WindowStart{}, LastFailure{}, BlockedUntil{};
    };
    enum class TVerdict { Admit, Wait, Refuse };
    TEntry& Current(const std::string& key, TLimitClock::time_point now) REQUIRES(Mutex_);
    [[nodiscard]] static TVerdict NameVerdict(const TEntry& entry, TLimitClock::time_point now);
    [[nodiscard]] static bool AddressAdmits(const TEntry& entry, TLimitClock::time_point now);
    // True when this failure started the key's throttling; beyond is set when it was throttled before.
    [[nodiscard]] static bool CountFailure(TEntry& entry, int limit, TLimitClock::time_point now, bool& beyond);

    const TNowFunction Now_;
    const std::chrono::milliseconds WaitLimit_;
    TMutex Mutex_;
    std::condition_variable_any Changed_;
    TLruTable<TEntry> Entries_ GUARDED_BY(Mutex_);
};

// Registrations per client address: at most kLimit within kWindow.
// Thread-safety: every call from any thread; Mutex_ guards the table.
class TRegistrationQuota {
public:
    static constexpr int kLimit = 5;
    static constexpr std::chrono::seconds kWindow{60 * 60};
    static constexpr std::size_t kCapacity = 5000;

    explicit TRegistrationQuota(TNowFunction now = TLimitClock::now, std::size_t capacity = kCapacity);

    // Takes one registration of the address's quota; false when it is used up.
    [[nodiscard]] bool Take(const std::string& address) EXCLUDES(Mutex_);
    // Returns the registration last taken: it did not happen.
    void GiveBack(const std::string& address) EXCLUDES(Mutex_);

private:
    const TNowFunction Now_;
    TMutex Mutex_;
    TLruTable<std::deque<TLimitClock::time_point>> Entries_ GUARDED_BY(Mutex_);
};

}  // namespace orvanta
