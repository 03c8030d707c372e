#pragma once

#include <string>

namespace server {

// Shows an error that start-up goes on after, where a desktop program would
// show a message box: the message goes to the framework log and to the
// terminal (stderr), or, when running as a systemd service, to the system
// log. It never waits for an answer.
void showApplicationError(const std::string& message);

}  // namespace server
