#pragma once

#include <cstddef>
#include <string>

namespace app {

// Every connection of a visitor takes a descriptor, and so does every
// database connection through a server: the usual soft limit of 1,024 open
// files would end accepting long before the session limits are reached.

// Raises the soft limit of open files to the hard limit; returns the limit
// in force afterwards and, in note, a line for the debug log.
std::size_t raiseOpenFilesLimit(std::string& note);

// How many connections the listeners may hold within that many open files:
// half of what is left after a reserve for logs, database files and
// listeners, at least 64 and at most 10,000 (each costs memory too).
std::size_t connectionsWithin(std::size_t openFiles);

}  // namespace app
