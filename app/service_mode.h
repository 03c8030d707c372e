#pragma once

#include "common/utf16_log_file.h"
#include "server/server_controller.h"

namespace app {

// Runs the server as the systemd service: reports readiness once the
// listeners are started (sd_notify READY=1), stops on SIGTERM. A listener
// that cannot start is logged; the service runs with the rest. Returns the
// exit status.
int runService(server::TIWServerController& controller, common::Utf16LogFile& frameworkLog);

}  // namespace app
