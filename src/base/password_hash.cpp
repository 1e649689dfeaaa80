#include "base/password_hash.h"

#include <sodium.h>

#include <condition_variable>
#include <mutex>

#include "base/thread_annotations.h"

namespace orvanta {

namespace {

void EnsureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium cannot be initialised");
}

// The process-wide counting semaphore of argon2id computations, with the figures tests read.
// Thread-safety: Mutex_ guards the counts; waiters sleep on Freed_.
class THashSlots {
public:
    void Acquire() EXCLUDES(Mutex_) {
        const auto deadline = std::chrono::steady_clock::now() + kPasswordHashWaitLimit;
        TMutexLock lock(Mutex_);
        while (Running_ >= kMaxConcurrentPasswordHashes) {
            if (Freed_.wait_until(lock, deadline) == std::cv_status::timeout &&
                Running_ >= kMaxConcurrentPasswordHashes)
                throw EPasswordHashBusy();
        }
        ++Running_;
        ++Started_;
        if (Running_ > Peak_) Peak_ = Running_;
    }
    void Release() EXCLUDES(Mutex_) {
        {
            TMutexLock lock(Mutex_);
            --Running_;
        }
        Freed_.notify_one();
    }
    TPasswordHashLoad Load() EXCLUDES(Mutex_) {
        TMutexLock lock(Mutex_);
        return {Running_, Peak_, Started_};
    }
    void ResetPeak() EXCLUDES(Mutex_) {
        TMutexLock lock(Mutex_);
        Peak_ = Running_;
    }

private:
    TMutex Mutex_;
    std::condition_variable_any Freed_;
    int Running_ GUARDED_BY(Mutex_) = 0;
    int Peak_ GUARDED_BY(Mutex_) = 0;
    long long Started_ GUARDED_BY(Mutex_) = 0;
};

THashSlots& Slots() {
    static THashSlots slots;
    return slots;
}

// Holds one slot for a scope.
// Thread-safety: belongs to the thread that made it.
class THashSlot {
public:
    THashSlot() { Slots().Acquire(); }
    ~THashSlot() { Slots().Release(); }
    THashSlot(const THashSlot&) = delete;
    THashSlot& operator=(const THashSlot&) = delete;
};

std::string HashWithoutSlot(std::string_view password) {
    char hash[crypto_pwhash_STRBYTES];
    // Interactive limits: a sign-in stays well under a second on a school's server.
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return hash;
}

}  // namespace

std::string HashPassword(std::string_view password) {
    EnsureSodium();
    THashSlot slot;
    return HashWithoutSlot(password);
}

bool VerifyPassword(const std::string& storedHash, std::string_view password) {
    EnsureSodium();
    if (storedHash.rfind("$argon2", 0) != 0) return false;  // never compare against a clear-text value
    THashSlot slot;
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

namespace {
// Made with the limits of every stored hash, from a secret nobody knows, so no password matches.
const std::string& DummyHash() {
    static const std::string dummy = HashPassword(RandomPassword(32));
    return dummy;
}
}  // namespace

void VerifyAgainstDummyHash(std::string_view password) {
    EnsureSodium();
    const std::string& dummy = DummyHash();
    THashSlot slot;
    // Nothing can match; the answer is not needed, only the work.
    const bool matched = crypto_pwhash_str_verify(dummy.c_str(), password.data(), password.size()) == 0;
    (void)matched;
}

void PrepareDummyHash() { (void)DummyHash(); }

std::string RandomPassword(std::size_t length) {
    EnsureSodium();
    static constexpr char kAlphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string result;
    for (std::size_t i = 0; i < length; ++i)
        result += kAlphabet[randombytes_uniform(sizeof(kAlphabet) - 1)];
    return result;
}

TPasswordHashLoad PasswordHashLoad() { return Slots().Load(); }

void ResetPasswordHashPeak() { Slots().ResetPeak(); }

}  // namespace orvanta
