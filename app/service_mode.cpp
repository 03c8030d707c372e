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
    sd_notify(0, "READY=1");

    waitForTerminationSignal();
    sd_notify(0, "STOPPING=1");
    host.stop();
    return 0;
}

}  // namespace app
