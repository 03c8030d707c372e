#pragma once

#include <filesystem>
#include <string>

// Where the program finds its files on this machine.
namespace common {

// Folder of the running binary: settings.ini, the certificates and the
// framework's log files live there.
std::filesystem::path programFolder();

// File name of the running binary without its folder ("Tamrix_WEB_15").
std::string programName();

// The data folder: $TAMRIX_DATA_DIR when set and not empty, otherwise
// /var/lib/Tamrix_SQL. It holds the settings copy, the debug log, the logo
// folder and the catalogue index's picture.
std::filesystem::path dataFolder();

}  // namespace common
