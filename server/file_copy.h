#pragma once

#include <filesystem>

namespace server {

// Copies a file without ever overwriting: it fails when the target exists or
// the source is missing. Throws common::FileError with the German message of
// the refusal ("Die angegebene Datei wurde nicht gefunden", "Der angegebene
// Pfad wurde nicht gefunden", "Die angegebene Datei ist bereits vorhanden",
// ...) or with the system's text when the copy itself fails.
void copyFileNoOverwrite(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace server
