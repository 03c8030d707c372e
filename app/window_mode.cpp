#include "app/window_mode.h"

#include <iostream>
#include <string>

#include "app/server_host.h"
#include "app/termination_signal.h"

namespace app {

int runWindow(server::TIWServerController& controller, common::Utf16LogFile& frameworkLog) {
    auto addToLogList = [&frameworkLog](const std::string& line) {
        std::cout << line << std::endl;
        frameworkLog.append(line);
    };

    addToLogList(std::string(server::TIWServerController::AppName) + " - " +
                 server::TIWServerController::Description);
    ServerHost host(controller, frameworkLog);
    for (const std::string& message : host.start()) addToLogList("Error: " + message);
    // The port listened on, which is the system's choice where the settings
    // ask for port 0; the configured one where the listener failed.
    auto shown = [](int listening, int configured) {
        return std::to_string(listening != 0 ? listening : configured);
    };
    addToLogList("HTTP port " + shown(host.httpPort(), controller.Port()) + ", HTTPS port " +
                 shown(host.httpsPort(), controller.SSLPort()));

    waitForTerminationSignal();
    host.stop();
    addToLogList("Server stopped");
    return 0;
}

}  // namespace app
