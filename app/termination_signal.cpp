#include "app/termination_signal.h"

#include <pthread.h>
#include <signal.h>

#include <csignal>

namespace app {
namespace {

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void blockTerminationSignals() {
    sigset_t set = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A closed terminal or pipe must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
}

int waitForTerminationSignal() {
    sigset_t set = terminationSignals();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    return signal;
}

}  // namespace app
