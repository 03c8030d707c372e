/*
 * Works out how many connections the listeners may hold from the process's open-file limit.
 * raiseOpenFilesLimit lifts the soft limit to the hard one and returns the limit in force, and
 * connectionsWithin turns that limit into a connection total.
 */
#include "app/open_files.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace app {
namespace {

constexpr std::size_t kReserved = 256;
constexpr std::size_t kFewestConnections = 64;
constexpr std::size_t kMostConnections = 10'000;

std::string text(rlim_t limit) {
    return limit == RLIM_INFINITY ? std::string("unlimited") : std::to_string(limit);
}

}  // namespace

std::size_t raiseOpenFilesLimit(std::string& note) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        note = std::string("Open files: limit unknown: ") + std::strerror(errno);
        // When the limit cannot be read, the usual soft limit of 1024 is assumed.
        return 1024;
    }
    rlim_t before = limit.rlim_cur;
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised{limit.rlim_max, limit.rlim_max};
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit.rlim_cur = limit.rlim_max;
        else
            note = std::string("Open files: limit ") + text(before) + " not raised to " +
                   text(limit.rlim_max) + ": " + std::strerror(errno);
    }
    // The note is still empty only when nothing failed, so a setrlimit error line is kept.
    if (note.empty())
        note = limit.rlim_cur == before ? "Open files: limit " + text(before) + " (the hard limit)"
                                        : "Open files: limit raised from " + text(before) + " to " +
                                              text(limit.rlim_cur);
    // An unlimited limit maps to 2 × 10,000 + 256 = 20,256, which connectionsWithin turns back
    // into exactly 10,000.
    return limit.rlim_cur == RLIM_INFINITY ? kMostConnections * 2 + kReserved
                                           : static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t connectionsWithin(std::size_t openFiles) {
    // For example, 1024 gives (1024 − 256) / 2 = 384, 65,536 gives 32,640 and is clamped to
    // 10,000, and 300 gives 22 and is raised to 64.
    std::size_t spare = openFiles > kReserved ? (openFiles - kReserved) / 2 : 0;
    return std::clamp(spare, kFewestConnections, kMostConnections);
}

}  // namespace app
