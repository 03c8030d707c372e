#pragma once

#include <string>
#include <vector>

namespace app {

// The start-up sequence: decides between window and service from the
// build's force-window flag and the switches, creates the server controller
// (which reads the settings) in every run, then installs or removes the
// service, runs as the service, or runs the server in the foreground.
// arguments excludes the program path. Returns the process's exit status.
int execute(bool forceWindow, const std::vector<std::string>& arguments);

}  // namespace app
