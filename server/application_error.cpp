/*
 * Reports a start-up error without waiting. The message is always appended to the framework log.
 * When the program was started by systemd it also goes to the system log under the program's name;
 * otherwise it goes to stderr.
 */
#include "server/application_error.h"

#include <syslog.h>

#include <cstdio>

#include "common/paths.h"
#include "common/utf16_log_file.h"
#include "server/run_environment.h"

namespace server {

void showApplicationError(const std::string& message) {
    common::Utf16LogFile(frameworkLogPath()).append(message);
    if (startedBySystemd()) {
        std::string name = common::programName();
        openlog(name.c_str(), LOG_PID, LOG_DAEMON);
        syslog(LOG_ERR, "%s", message.c_str());
        closelog();
    } else {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
}

}  // namespace server
