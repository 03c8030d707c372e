#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The program as a systemd service: the unit file "<name>.service" is the
// service's registration, its Description the service description.
namespace app {

struct ServiceUnit {
    std::string name;                                 // "Tamrix_WEB"
    std::string description;                          // "WEB-OPAC für Morvak Tamrix"
    std::filesystem::path binary;                     // absolute path of the program to start
    std::optional<std::filesystem::path> dataFolder;  // passed as TAMRIX_DATA_DIR when set
    std::optional<std::string> user;                  // the account it runs as; root when not set
};

// The account that the Debian package makes for the service.
constexpr const char* kServiceAccount = "tamrix-web";

// kServiceAccount when this machine has that account, so that a unit
// written by INSTALL runs as the packaged service does.
std::optional<std::string> serviceAccount();

// The folder of the unit files: $TAMRIX_SYSTEMD_DIR when set and not empty,
// otherwise /etc/systemd/system.
std::filesystem::path unitFolder();

// The text of the unit file. Throws common::Error for a path that a unit
// file cannot hold (line breaks or other control characters).
std::string unitFileText(const ServiceUnit& unit);

// Writes the unit file, refusing to replace one that exists, and lets
// systemd reload its units. Throws common::Error on failure.
void installService(const ServiceUnit& unit);

// Removes the unit file of the service and lets systemd reload its units.
// Throws common::Error when the service is not installed or on failure.
void uninstallService(const std::string& name);

}  // namespace app
