/*
 * Opens a fixed set of connections up front, each made read-only, and lends them out one at a
 * time. Acquire blocks until one is idle and then hands out the most recently returned. Release
 * puts it back and wakes the waiters. Close, which the destructor also runs, ends lending, waits
 * until every leased connection is back, and then destroys them all. Each non-null Acquire must be
 * matched by a Release, or Close waits forever.
 */
#include "storage/read_pool.h"

namespace orvanta {

TReadConnectionPool::TReadConnectionPool(const std::string& fileName, const std::string& key, int busyTimeout,
                                         int size) {
    for (int i = 0; i < size; ++i) {
        auto connection = std::make_unique<TSQLite3DB>(fileName, busyTimeout, key);
        connection->Open();
        // A reader never writes: the engine refuses it, so a mistake cannot bypass the writer's lock.
        connection->Execute("PRAGMA query_only=1;");
        Idle_.push_back(connection.get());
        Connections_.push_back(std::move(connection));
    }
}

TReadConnectionPool::~TReadConnectionPool() { Close(); }

TSQLite3DB* TReadConnectionPool::Acquire() {
    std::unique_lock lock(Mutex_);
    Returned_.wait(lock, [this] { return Closed_ || !Idle_.empty(); });
    // Once closed, every pending and later Acquire gets nullptr instead of a connection.
    if (Closed_) return nullptr;
    TSQLite3DB* connection = Idle_.back();
    Idle_.pop_back();
    ++Leased_;
    return connection;
}

void TReadConnectionPool::Release(TSQLite3DB* connection) {
    {
        std::lock_guard lock(Mutex_);
        Idle_.push_back(connection);
        --Leased_;
    }
    // notify_all is needed because waiting Acquire calls and a Close waiting for the last return
    // share this one condition.
    Returned_.notify_all();
}

void TReadConnectionPool::Close() {
    std::unique_lock lock(Mutex_);
    Closed_ = true;
    Returned_.notify_all();
    Returned_.wait(lock, [this] { return Leased_ == 0; });
    Idle_.clear();
    Connections_.clear();
}

}  // namespace orvanta
