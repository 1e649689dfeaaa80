// Lock annotations that clang's -Wthread-safety checks at compile time, and the mutex types they
// apply to. Under another compiler the macros expand to nothing and the types are plain wrappers.
//
// Thread-safety: TMutex is as safe as the std::mutex it wraps; a TMutexLock belongs to the thread
// that made it.
#pragma once

#include <mutex>

#if defined(__clang__)
#define ORVANTA_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ORVANTA_THREAD_ANNOTATION(x)
#endif

// A type whose objects are locks ("mutex", "connection" ...).
#define CAPABILITY(x) ORVANTA_THREAD_ANNOTATION(capability(x))
// An RAII type that holds a capability from construction to destruction.
#define SCOPED_CAPABILITY ORVANTA_THREAD_ANNOTATION(scoped_lockable)
// A member read and written only while the capability is held.
#define GUARDED_BY(x) ORVANTA_THREAD_ANNOTATION(guarded_by(x))
// A pointer member whose target is used only while the capability is held.
#define PT_GUARDED_BY(x) ORVANTA_THREAD_ANNOTATION(pt_guarded_by(x))
// The caller must hold the capability (REQUIRES) or must not (EXCLUDES).
#define REQUIRES(...) ORVANTA_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) ORVANTA_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// The function takes the capability and keeps it (ACQUIRE), or gives it up (RELEASE).
#define ACQUIRE(...) ORVANTA_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) ORVANTA_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// The function returns a reference to the capability.
#define RETURN_CAPABILITY(x) ORVANTA_THREAD_ANNOTATION(lock_returned(x))
// The function's body is not checked (say why where it is used).
#define NO_THREAD_SAFETY_ANALYSIS ORVANTA_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace orvanta {

// std::mutex as a capability.
class CAPABILITY("mutex") TMutex {
public:
    void lock() ACQUIRE() { Mutex_.lock(); }
    void unlock() RELEASE() { Mutex_.unlock(); }

private:
    std::mutex Mutex_;
};

// Holds a TMutex for a scope. It also has lock() and unlock(), so std::condition_variable_any can
// leave and retake it while waiting.
class SCOPED_CAPABILITY TMutexLock {
public:
    explicit TMutexLock(TMutex& mutex) ACQUIRE(mutex) : Mutex_(mutex) { Mutex_.lock(); }
    ~TMutexLock() RELEASE() { Mutex_.unlock(); }
    TMutexLock(const TMutexLock&) = delete;
    TMutexLock& operator=(const TMutexLock&) = delete;

    void lock() ACQUIRE() { Mutex_.lock(); }
    void unlock() RELEASE() { Mutex_.unlock(); }

private:
    TMutex& Mutex_;
};

}  // namespace orvanta
