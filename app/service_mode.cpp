#include "app/service_mode.h"

#include <systemd/sd-daemon.h>

#include <iostream>

#include "app/server_host.h"
#include "app/termination_signal.h"

namespace app {

int runService(server::TIWServerController& controller, common::Utf16LogFile& frameworkLog) {
    ServerHost host(controller, frameworkLog);
    for (const std::string& message : host.start()) {
        frameworkLog.append("Error: " + message);
        std::cerr << "Error: " << message << std::endl;  // the journal keeps it
    }
    // The status line names the ports listened on (the system's choice where
    // the settings ask for port 0), as `systemctl status` shows it.
    sd_notifyf(0, "READY=1\nSTATUS=HTTP port %d, HTTPS port %d", host.httpPort(), host.httpsPort());

    waitForTerminationSignal();
    sd_notify(0, "STOPPING=1");
    host.stop();
    return 0;
}

}  // namespace app
