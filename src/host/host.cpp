/*
 * Runs the shared start-up and shutdown of the process state. StartUp reads Config.ini, creates
 * the folders and the log, reads the database key, opens or creates both databases, loads the
 * domain lists, builds the web service and the server, settles the port and may start listening.
 * Any fatal step goes through AbortStartUp, which frees everything with ShutDown(false) and throws
 * EStartUpAborted. ShutDown frees the server, the lists, the web service and the databases in that
 * order and frees the log last. Every question or message goes through the front end.
 */
#include "host/host.h"

#include <filesystem>
#include <random>

#include "base/app_folder.h"
#include "base/database_key.h"
#include "base/local_address.h"
#include "base/private_files.h"
#include "base/text_helpers.h"
#include "host/main_database_setup.h"
#include "web/client_script.h"
#include "web/http_server.h"
#include "web/web_service.h"

namespace orvanta {

namespace {

int RandomPort() {
    // Re-seeded from the clock before each draw, as the port dialog's suggestion is.
    std::mt19937 generator(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    // 64512 values starting at 1024 give ports 1024 to 65535.
    return 1024 + static_cast<int>(generator() % 64512);
}

}  // namespace

THost::THost(TServiceState& state, TStartUpFrontEnd& frontEnd) : State_(state), FrontEnd_(frontEnd) {}

THost::~THost() = default;

void THost::StartUp(const THostOptions& options) {
    State_.LiveSearch = true;
    State_.TitleFormat = std::string(kProductTitle) + " v2.0 - %s";
    State_.AppFolder = options.AppFolder;
    State_.ConnectionCount = 0;
    State_.LocalAddress = LocalIPv4Address();

    Config_ = std::make_unique<TConfigStore>(State_.AppFolder / "Config.ini");
    Config_->Load();
    const int configuredPort = Config_->IntInRange(TConfigStore::Port, 1, 65535, 80);
    const int timeout = Config_->IntInRange(TConfigStore::SessionTimeout, 0, 2880, 60);
    TemplateText = "Default";  // the list's design-time selection
    // The first entry equal to the stored Template wins; with no match, TemplateText stays
    // "Default".
    for (const std::string& entry : FrontEnd_.TemplateList())
        if (entry == Config_->Value(TConfigStore::Template)) {
            TemplateText = entry;
            break;
        }
    // A missing or non-integer ActiveServer counts as 0, so the service starts only if
    // AlwaysStartService is set.
    const int activeServer = IsInteger(Config_->Value(TConfigStore::ActiveServer))
                                 ? static_cast<int>(ToInt64(Config_->Value(TConfigStore::ActiveServer)))
                                 : 0;
    State_.Layout = ReadLayoutSettings(*Config_);
    // From here on, ShutDown(true) writes the edit texts back to Config.ini.
    Started_ = true;

    CreatePrivateFolders(State_.AppFolder / "Database");
    CreatePrivateFolders(State_.AppFolder / "Log");
    InstallDefaultSite(State_.AppFolder);
    State_.Log = std::make_unique<TLogFile>(State_.AppFolder / "Log", options.ProgramName);
    State_.Log->PurgeOldLogs();
    // Modes an operator chose are theirs to change; the program says once per start what others can see.
    for (const TLooseMode& loose : FindLooseModes(State_.AppFolder)) State_.Log->LogMessage(LooseModeMessage(loose));

    std::string key;
    try {
        key = ReadDatabaseKey(State_.AppFolder);
    } catch (const std::exception& error) {
        State_.Log->LogMessage(error.what());
        FrontEnd_.ShowError(error.what());
        // AbortStartUp never returns, so an empty key never reaches OpenDatabases.
        AbortStartUp();
    }
    // OpenDatabases reads these paths, so they must be set first.
    State_.MiscDbPath = (State_.AppFolder / "Database" / "Misc.db").string();
    State_.MainDbPath = (State_.AppFolder / "Database" / "Orvanta.db").string();
    OpenDatabases(key);
    if (options.AfterDatabasesOpened) options.AfterDatabasesOpened(State_);

    // The lists are loaded after AfterDatabasesOpened, so data it adds is included.
    State_.MainDb->LoadDomainLists(State_.Lists);
    State_.WebService = std::make_unique<TWebService>(State_, TemplateText);

    // A port given in the options replaces the configured one; FindFreePort may change it again
    // after asking the user.
    ListenPort_ = FindFreePort(options.Port.value_or(configuredPort));
    State_.Server = std::make_unique<THttpServerClassMark>(State_, true);
    // The time-out is in minutes: 60 gives 3,600,000 ms.
    State_.Server->SetListenParams("", ListenPort_, static_cast<long long>(timeout) * 60000);
    PortText = std::to_string(ListenPort_);
    TimeoutText = std::to_string(timeout);

    if (activeServer == 1 || options.AlwaysStartService) {
        if (!State_.Server->StartService()) {
            FrontEnd_.ShowError("服务器启动失败");
            AbortStartUp();
        }
        FrontEnd_.ServiceStateChanged(true);
    } else {
        FrontEnd_.ServiceStateChanged(false);
    }
}

void THost::OpenDatabases(const std::string& key) {
    // A file that did not exist is created with its schema; an error there is the error's own message.
    auto create = [&](auto& slot, const std::string& path, auto make) {
        try {
            slot = make(path);
            slot->CreateSchema();
        } catch (const std::exception& error) {
            State_.Log->LogMessage(error.what());
            FrontEnd_.ShowError(error.what());
            AbortStartUp();
        }
    };
    // An existing file must open with the key and read as a database, else it is not one of ours.
    auto open = [&](auto& slot, const std::string& path, auto make) {
        try {
            slot = make(path);
            slot->Connection().QueryInt64("select count(*) from sqlite_master;");
        } catch (const std::exception&) {
            slot.reset();
            FrontEnd_.ShowError("非法数据库 \"" + path + "\" ");
            AbortStartUp();
        }
    };
    auto makeMisc = [&](const std::string& path) {
        return std::make_unique<TDBMisc>(path, key, State_.Log.get());
    };
    auto makeMain = [&](const std::string& path) {
        return std::make_unique<TDBOrvanta>(path, key, State_.Log.get());
    };
    // Missing files are created first; a slot filled by create is non-null, so the matching open
    // below is skipped.
    const bool miscExisted = std::filesystem::exists(State_.MiscDbPath);
    const bool mainExisted = std::filesystem::exists(State_.MainDbPath);
    if (!miscExisted) create(State_.MiscDb, State_.MiscDbPath, makeMisc);
    if (!mainExisted) create(State_.MainDb, State_.MainDbPath, makeMain);
    if (!State_.MiscDb) open(State_.MiscDb, State_.MiscDbPath, makeMisc);
    if (!State_.MainDb) open(State_.MainDb, State_.MainDbPath, makeMain);
    // This runs on new and existing main databases alike.
    PrepareMainDatabase(*State_.MainDb, State_.Log.get());
}

// Loops until the port is free. A cancel aborts the start-up, and a blank answer checks the same
// port again. A non-number or an out-of-range number such as 70000 is replaced by a random port.
int THost::FindFreePort(int port) {
    for (;;) {
        if (THttpServerClassMark::PortAvailable("", port, State_.Log.get())) return port;
        const auto answer = FrontEnd_.AskForPort(port, RandomPort());
        if (!answer) AbortStartUp();
        const std::string text = Trim(*answer);
        if (text.empty()) continue;
        const long long value = IsInteger(text) ? ToInt64(text) : -1;
        port = (value >= 1 && value <= 65535) ? static_cast<int>(value) : RandomPort();
    }
}

void THost::ShutDown(bool saveSettings) {
    if (saveSettings && Config_ && Started_) {
        // Only texts that parse as integers are saved, so an invalid edit keeps the stored value.
        if (IsInteger(PortText)) Config_->SetValue(TConfigStore::Port, Trim(PortText));
        if (IsInteger(TimeoutText))
            Config_->SetValue(TConfigStore::SessionTimeout, Trim(TimeoutText));
        if (!TemplateText.empty()) Config_->SetValue(TConfigStore::Template, TemplateText);
        if (State_.Server) Config_->SetValue(TConfigStore::ActiveServer, State_.Server->IsActive() ? "1" : "0");
        if (!Config_->Save() && State_.Log) State_.Log->LogMessage("Config.ini 写入失败");
    }
    if (State_.Server) {
        // A failed stop has logged its error; freeing the server below stops the listener in any case.
        (void)State_.Server->StopService();
        // The server is freed before the databases, so no request is left reading them.
        State_.Server.reset();
    }
    State_.Lists.Clear();
    State_.WebService.reset();
    State_.MainDb.reset();
    State_.MiscDb.reset();
    if (!State_.AppFolder.empty()) {
        try {
            // A failure here is only logged, so the rest of the shutdown still runs.
            ClearClientScript(State_.AppFolder);
        } catch (const std::exception& error) {
            if (State_.Log) State_.Log->LogMessage(error.what());
        }
    }
    // The log goes last because the earlier steps may still write to it.
    State_.Log.reset();
    Started_ = false;
}

bool THost::StartService() {
    if (!State_.Server) return false;
    if (State_.Server->IsActive()) return true;
    // A non-integer edit gives port 0 or a time-out of 0.
    const long long port = IsInteger(PortText) ? ToInt64(PortText) : 0;
    const long long minutes = IsInteger(TimeoutText) ? ToInt64(TimeoutText) : 0;
    State_.Server->SetListenParams("", static_cast<int>(port), minutes * 60000);
    // The service is stopped: no request reads the layout while it changes.
    if (Config_) State_.Layout = ReadLayoutSettings(*Config_);
    if (!State_.Server->StartService()) return false;
    FrontEnd_.ServiceStateChanged(true);
    return true;
}

bool THost::StopService() {
    if (!State_.Server) return false;
    if (!State_.Server->StopService()) return false;
    FrontEnd_.ServiceStateChanged(false);
    return true;
}

bool THost::IsServiceActive() const { return State_.Server && State_.Server->IsActive(); }

// An empty bind address is shown as 0.0.0.0.
std::string THost::ListeningHint() const {
    if (!IsServiceActive()) return {};
    const std::string address = State_.Server->Address();
    return JoinBindings({(address.empty() ? std::string("0.0.0.0") : address) + ":" +
                         std::to_string(State_.Server->Port())});
}

std::string JoinBindings(const std::vector<std::string>& bindings) {
    std::string hint;
    // For example, {"a:80", "b:80"} gives "a:80 ; b:80".
    for (const std::string& binding : bindings) hint += (hint.empty() ? "" : " ; ") + binding;
    return hint;
}

TLayoutSettings THost::StoredLayout() const { return Config_ ? ReadLayoutSettings(*Config_) : TLayoutSettings{}; }

bool THost::StoreLayout(const TLayoutSettings& layout) {
    if (!Config_) return false;
    WriteLayoutSettings(*Config_, layout);
    if (Config_->Save()) return true;
    if (State_.Log) State_.Log->LogMessage("Config.ini 写入失败");
    return false;
}

void THost::AbortStartUp() {
    // Settings are not saved on an abort.
    ShutDown(false);
    throw EStartUpAborted(FrontEnd_.AbortExitCode());
}

void THost::ReloadDomainLists() {
    // The front end is told of the reload even when no main database is open.
    if (State_.MainDb) State_.MainDb->LoadDomainLists(State_.Lists);
    FrontEnd_.DomainListsReloaded();
}

}  // namespace orvanta
