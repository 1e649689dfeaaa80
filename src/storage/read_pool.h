// Read-only connections to one database file in WAL mode: page reads run side by side on them, and
// neither wait for a write nor hold one up; writes stay on the database's own connection.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "storage/sqlite_db.h"

namespace orvanta {

// Thread-safety: Acquire, Release and Close may be called from any thread; Mutex_ guards Idle_,
// Leased_ and Closed_. A leased connection belongs to the thread that holds the lease until it is
// returned, so its transaction nesting is never shared.
class TReadConnectionPool {
public:
    // Opens `size` connections with the key; errors propagate (ESQLite3). The file must already be in
    // WAL mode, or the readers would block the writer.
    TReadConnectionPool(const std::string& fileName, const std::string& key, int busyTimeout, int size);
    ~TReadConnectionPool();
    TReadConnectionPool(const TReadConnectionPool&) = delete;
    TReadConnectionPool& operator=(const TReadConnectionPool&) = delete;

    // A connection of the pool for one read; waits while all are leased. nullptr once the pool is
    // closed (the caller then reads on the main connection).
    TSQLite3DB* Acquire();
    void Release(TSQLite3DB* connection);
    // Waits for every lease to come back, then closes the connections for good.
    void Close();

private:
    std::mutex Mutex_;
    std::condition_variable Returned_;
    std::vector<std::unique_ptr<TSQLite3DB>> Connections_;
    std::vector<TSQLite3DB*> Idle_;
    int Leased_ = 0;
    bool Closed_ = false;
};

}  // namespace orvanta
