// The process-wide settings and objects the web service runs on. The host's StartUp creates them and
// ShutDown frees them; every other part uses them without owning them. Tests build their own instance.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/layout_settings.h"
#include "base/program_log.h"
#include "storage/domain.h"
#include "storage/misc_db.h"
#include "school/school_context.h"
#include "storage/orvanta_db.h"

namespace orvanta {

class TWebService;
class THttpServerClassMark;

// Thread-safety: the host builds and frees every member on its own thread while no request runs; while the
// service runs the flags are atomics, the log, snapshots, session store and databases lock for themselves,
// and the rest is read-only.
struct TServiceState {
    TServiceState();
    ~TServiceState();
    TServiceState(const TServiceState&) = delete;
    TServiceState& operator=(const TServiceState&) = delete;

    std::filesystem::path AppFolder;
    std::string LocalAddress = "127.0.0.1";
    std::string TitleFormat;
    TLayoutSettings Layout;
    std::atomic<bool> AllowRegister{false};
    std::atomic<bool> LiveSearch{false};
    std::atomic<int> ConnectionCount{0};
    std::string MainDbPath, MiscDbPath;
    // The longest a mark submission may hold the main connection's lock: the largest post the school
    // allows (one score per active class) needs a few milliseconds, so only a stalled disk or a bug
    // reaches it; the submission is then rolled back and answered as a storage error. (Atomic only so
    // that tests may change it while requests run.)
    std::atomic<std::chrono::milliseconds> SubmissionLockLimit{std::chrono::milliseconds(2000)};

    std::unique_ptr<TLogFile> Log;
    std::unique_ptr<TDBMisc> MiscDb;
    std::unique_ptr<TDBOrvanta> MainDb;
    TDomainLists Lists;
    std::unique_ptr<TWebService> WebService;
    std::unique_ptr<THttpServerClassMark> Server;

    // Told on a connection thread whenever the connection count changes (the console queues it to
    // its own thread). Connection threads read it without a lock: set it only while the service is
    // stopped.
    std::function<void(int)> OnConnectionCount;

    std::filesystem::path WebFolder() const { return AppFolder / "Web"; }
    // What the school-data readers work on; the main database must be open.
    TSchoolContext School() { return TSchoolContext{*MainDb, Lists, Layout}; }
    TLogFile* LogPtr() const { return Log.get(); }
};

}  // namespace orvanta
