// Program entry of both builds. TAMRIX_FORCE_WINDOW is 1 for the windowed
// build, which always runs in the foreground, and 0 for the service-capable
// build, which runs as a service unless the command line holds -GUI.
#include <string>
#include <vector>

#include "app/startup.h"

#ifndef TAMRIX_FORCE_WINDOW
#error "TAMRIX_FORCE_WINDOW must be defined by the build"
#endif

int main(int argc, char** argv) {
    return app::execute(TAMRIX_FORCE_WINDOW != 0, std::vector<std::string>(argv + 1, argv + argc));
}
