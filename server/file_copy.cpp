/*
 * Copies a file only after a chain of checks: both paths shorter than 4096 bytes, the source's
 * folder present, the source a regular file, the target's folder present and nothing at the
 * target. Each refusal throws common::FileError with a German message. A failure of the copy
 * itself goes through refuseFor.
 */
#include "server/file_copy.h"

#include <cerrno>
#include <system_error>

#include "common/errors.h"

namespace server {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void refuse(const char* message) {
    throw common::FileError(message);
}

// A bare name such as "a.txt" has an empty parent, so the current folder is checked instead.
bool folderExists(const fs::path& file) {
    std::error_code error;
    fs::path folder = file.parent_path();
    return fs::is_directory(folder.empty() ? fs::path(".") : folder, error);
}

// Path-level problems that the checks below cannot see beforehand.
[[noreturn]] void refuseFor(const std::error_code& error) {
    // No case falls through, because refuse never returns.
    switch (error.value()) {
        case ENAMETOOLONG:
            refuse("Der angegebene Pfad ist zu lang");
        case EEXIST:
            refuse("Die angegebene Datei ist bereits vorhanden");
        case ENOTDIR:
            refuse("Der angegebene Pfad wurde nicht gefunden");
        default:
            throw common::FileError(error.message());
    }
}

}  // namespace

void copyFileNoOverwrite(const fs::path& source, const fs::path& target) {
    for (const fs::path& path : {source, target}) {
        if (path.native().size() >= 4096) refuse("Der angegebene Pfad ist zu lang");
    }
    if (!folderExists(source)) refuse("Der angegebene Pfad wurde nicht gefunden");
    std::error_code error;
    if (!fs::is_regular_file(source, error)) {
        refuse("Die angegebene Datei wurde nicht gefunden");
    }
    if (!folderExists(target)) refuse("Der angegebene Pfad wurde nicht gefunden");
    // symlink_status does not follow links, so a link pointing at a missing file still counts as
    // present.
    if (fs::exists(fs::symlink_status(target, error))) {
        refuse("Die angegebene Datei ist bereits vorhanden");
    }
    // copy_options::none refuses an existing target, also one that appears
    // between the check above and the copy.
    if (!fs::copy_file(source, target, fs::copy_options::none, error)) refuseFor(error);
}

}  // namespace server
