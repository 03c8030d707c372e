#pragma once

#include "common/utf16_log_file.h"
#include "server/server_controller.h"

namespace app {

// The server window's counterpart: the server runs in the foreground and its
// log list is printed to the terminal, each line also going to the framework
// log. SIGINT or SIGTERM (closing the window) stops the server. Returns the
// exit status.
int runWindow(server::TIWServerController& controller, common::Utf16LogFile& frameworkLog);

}  // namespace app
