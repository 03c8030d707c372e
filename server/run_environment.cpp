#include "server/run_environment.h"

#include <cstdlib>

#include "common/paths.h"

namespace server {
namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

// systemd passes INVOCATION_ID to every unit it starts, and a login shell of
// a user session may inherit it; only a notify service gets a socket to
// report readiness on, and the service build is one.
bool startedBySystemd() {
    return isSet("NOTIFY_SOCKET");
}

std::filesystem::path frameworkLogPath() {
    return common::programFolder() / (common::programName() + ".log");
}

std::filesystem::path sessionLogPath() {
    return common::programFolder() / (common::programName() + "_session.log");
}

}  // namespace server
