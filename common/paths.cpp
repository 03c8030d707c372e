/*
 * Finds the running binary through the Linux /proc/self/exe link, and finds the data folder
 * through an environment variable with a fixed fallback.
 */
#include "common/paths.h"

#include <cstdlib>
#include <system_error>

namespace common {
namespace {

std::filesystem::path runningBinary() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, a bare file name is used, so programFolder then returns an
    // empty path.
    return error ? std::filesystem::path("Tamrix_WEB_15") : path;
}

}  // namespace

std::filesystem::path programFolder() {
    return runningBinary().parent_path();
}

std::string programName() {
    return runningBinary().filename().string();
}

std::filesystem::path dataFolder() {
    const char* configured = std::getenv("TAMRIX_DATA_DIR");
    if (configured && *configured) return configured;
    return "/var/lib/Tamrix_SQL";
}

}  // namespace common
