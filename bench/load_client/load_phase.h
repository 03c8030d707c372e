#pragma once

#include <chrono>
#include <string>

#include "bench/load_client/click_plans.h"
#include "bench/load_client/click_recorder.h"

namespace bench {

struct PhaseSettings {
    std::string host = "127.0.0.1";
    unsigned short port = 0;
    int visitors = 1;
    // Visitors start no new round after this long; a round under way ends.
    std::chrono::milliseconds duration{std::chrono::seconds(4)};
    // Nor after this many rounds each (0: no limit).
    int maxRounds = 0;
    // A visitor's pause after each round, drawn evenly from half to one and
    // a half times this (0: none; the visitors click as fast as answered).
    std::chrono::milliseconds thinkTime{0};
    // The server's process, whose CPU time over the timed clicks is taken
    // (0: none).
    int serverPid = 0;
};

struct PhaseResult {
    ClickRecorder recorder;
    // From the moment every visitor was prepared until the last one ended.
    double seconds = 0;
    int visitorsPrepared = 0;
    // Visitors who finished at least one round without a failure.
    int visitorsRan = 0;
    // The server's CPU time from the moment every visitor was prepared until
    // the last one ended; negative when no server was named.
    double serverCpuSeconds = -1;
    bool unavailable = false;
    std::string unavailableWhy;
};

// Plays the plan with settings.visitors visitors at once, each with its own
// session and connection, on one thread.
PhaseResult runPhase(const ClickPlan& plan, const ClickScript& script,
                     const PhaseSettings& settings);

}  // namespace bench
