/*
 * Decides how the process runs and dispatches to that mode. execute blocks the termination
 * signals, opens the framework log and creates the controller, then runs either the foreground
 * window or the service path. The service path handles INSTALL and UNINSTALL, serves only when
 * systemd started the program, and otherwise refuses with a syslog entry. Any std::exception
 * escaping below execute ends up in the framework log and on stderr, with a failure status.
 */
#include "app/startup.h"

#include <syslog.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#include "app/command_line.h"
#include "app/service_mode.h"
#include "app/systemd_service.h"
#include "app/termination_signal.h"
#include "app/window_mode.h"
#include "common/paths.h"
#include "common/utf16_log_file.h"
#include "server/run_environment.h"
#include "server/server_controller.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using server::TIWServerController;

// The system's own sentence, kept as the log has always shown it.
constexpr const char* kAdministratorNote =
    "Windows services must be managed from an administrator account.";

ServiceUnit serviceUnit() {
    ServiceUnit unit{TIWServerController::AppName, TIWServerController::Description,
                     common::programFolder() / common::programName(), std::nullopt,
                     serviceAccount()};
    // An empty TAMRIX_DATA_DIR counts as unset. A relative one is made absolute against the
    // working folder of the installing run.
    const char* dataFolder = std::getenv("TAMRIX_DATA_DIR");
    if (dataFolder && *dataFolder) unit.dataFolder = fs::absolute(dataFolder);
    return unit;
}

// Started neither as a service nor with the GUI switch: nothing to serve.
int refuseWithoutServiceManager() {
    const char* message =
        "Der Dienstprozess konnte keine Verbindung zum Dienstcontroller herstellen.";
    std::string name = common::programName();
    openlog(name.c_str(), LOG_PID, LOG_DAEMON);
    syslog(LOG_ERR, "%s", message);
    closelog();
    std::cerr << message << "\nRun it with -GUI to serve in the foreground." << std::endl;
    return EXIT_FAILURE;
}

// The service path: the switches INSTALL and UNINSTALL (quietly with SILENT),
// or the service itself when systemd started the program.
int runServicePath(TIWServerController& controller, const std::vector<std::string>& arguments,
                   common::Utf16LogFile& frameworkLog) {
    bool silent = hasSwitch(arguments, "SILENT");
    // INSTALL is checked before UNINSTALL, so a line holding both only installs. SILENT suppresses
    // only the success line, not errors.
    if (hasSwitch(arguments, "INSTALL")) {
        installService(serviceUnit());
        if (!silent) std::cout << "Service installed successfully" << std::endl;
        return EXIT_SUCCESS;
    }
    if (hasSwitch(arguments, "UNINSTALL")) {
        uninstallService(TIWServerController::AppName);
        if (!silent) std::cout << "Service uninstalled successfully" << std::endl;
        return EXIT_SUCCESS;
    }
    if (server::startedBySystemd()) return runService(controller, frameworkLog);
    return refuseWithoutServiceManager();
}

}  // namespace

int execute(bool forceWindow, const std::vector<std::string>& arguments) {
    // This comes first of all, so that any thread started later inherits the blocked mask.
    blockTerminationSignals();
    common::Utf16LogFile frameworkLog(server::frameworkLogPath());
    bool servicePathEntered = false;
    try {
        bool showWindow = forceWindow || hasSwitch(arguments, "GUI");
        // The settings are read before the mode is decided, in every run.
        auto controller = std::make_unique<TIWServerController>();
        if (!showWindow) {
            // The flag is set before the call, so a failure anywhere inside the service path gets
            // the administrator note appended.
            servicePathEntered = true;
            return runServicePath(*controller, arguments, frameworkLog);
        }
        return runWindow(*controller, frameworkLog);
    } catch (const std::exception& error) {
        std::string message = error.what();
        if (servicePathEntered) message += std::string("\r\n") + kAdministratorNote;
        frameworkLog.append("Error: " + message);
        std::cerr << "Error: " << message << std::endl;
        return EXIT_FAILURE;
    }
}

}  // namespace app
