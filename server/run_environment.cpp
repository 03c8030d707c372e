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

bool startedBySystemd() {
    return isSet("NOTIFY_SOCKET") || isSet("INVOCATION_ID");
}

std::filesystem::path frameworkLogPath() {
    return common::programFolder() / (common::programName() + ".log");
}

std::filesystem::path sessionLogPath() {
    return common::programFolder() / (common::programName() + "_session.log");
}

}  // namespace server
