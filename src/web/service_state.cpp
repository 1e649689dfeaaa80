#include "web/service_state.h"

#include "web/http_server.h"
#include "web/web_service.h"

namespace orvanta {

TServiceState::TServiceState() = default;

// Defined here, where the web types are complete; the server goes first because its threads use the rest.
TServiceState::~TServiceState() {
    Server.reset();
    WebService.reset();
    Lists.Clear();
    MainDb.reset();
    MiscDb.reset();
    Log.reset();
}

}  // namespace orvanta
