#pragma once

#include <filesystem>

namespace server {

// True when systemd started this process as a service: it then passes
// NOTIFY_SOCKET, the socket the service reports readiness on.
bool startedBySystemd();

// The framework's own log file: "<program folder>/<program name>.log".
std::filesystem::path frameworkLogPath();

// The framework's session log: "<program folder>/<program name>_session.log".
std::filesystem::path sessionLogPath();

}  // namespace server
