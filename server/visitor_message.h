#pragma once

#include <exception>
#include <string>

namespace server {

// What a visitor is told of an error. The database's own messages name
// paths, tables and the engine's state: they go to visitors only when the
// settings ask for detail ([Database] DEBUG=ON) or to visitors at the
// server machine itself; everyone else gets a short German sentence, and
// the debug log keeps the detail. Our own messages are meant for visitors
// and pass as they are.
std::string visitorMessage(const std::exception& error, bool showDetail);

// Instead of the missing database's path and the engine's reason.
inline constexpr const char* kDatabaseUnavailable =
    "Der Katalog ist zurzeit nicht erreichbar. Bitte versuchen Sie es sp\u00e4ter noch einmal.";
inline constexpr const char* kDatabaseFailed =
    "Bei der Abfrage des Katalogs ist ein Fehler aufgetreten.";

}  // namespace server
