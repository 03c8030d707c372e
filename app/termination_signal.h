#pragma once

namespace app {

// Blocks SIGINT and SIGTERM in the calling thread. Threads started later
// inherit the mask, so only waitForTerminationSignal() receives them: call
// it first, before any thread exists. SIGPIPE is ignored from then on.
void blockTerminationSignals();

// Waits until SIGINT or SIGTERM arrives and returns its number.
int waitForTerminationSignal();

}  // namespace app
