#pragma once

#include <string>
#include <vector>

#include "bench/load_client/load_phase.h"

namespace bench {

struct SessionMemory {
    int sessions = 0;
    long residentKilobytes = 0;
};

struct SessionsResult {
    long baselineKilobytes = 0;  // before the first session
    std::vector<SessionMemory> steps;
    double openSeconds = 0;  // to open them all
    int failedOpens = 0;
    // Sessions that answered their page again, with the same session, after
    // all were open.
    int working = 0;
    // With a search term: the server's resident memory once every session
    // has searched it (its list on screen), and the searches that failed.
    long searchedKilobytes = 0;
    int failedSearches = 0;
    std::string firstFailure;
};

// Opens idle sessions (the catalogue page shown, the connection kept
// open) until each count is reached, reading the server's resident memory
// at each; then loads every session's page once more, and with a search
// term, lets every session search it.
SessionsResult measureSessions(const PhaseSettings& settings, int serverPid,
                               const std::vector<int>& counts,
                               const std::string& searchTerm = {});

struct ListMemoryRound {
    double endMilliseconds = 0;
    long listKilobytes = 0;  // server's resident memory after the move minus before
};

struct ListMemoryResult {
    std::vector<ListMemoryRound> rounds;
    std::string failure;
};

// One visitor lists all titles and jumps to the end, once to warm up and
// then rounds times; the server's memory is read before and after each
// jump. rounds[0] is the warm-up.
ListMemoryResult measureListMemory(const PhaseSettings& settings, int serverPid, int rounds);

}  // namespace bench
