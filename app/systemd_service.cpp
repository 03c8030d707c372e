#include "app/systemd_service.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/errors.h"

extern char** environ;

namespace app {
namespace {

namespace fs = std::filesystem;

// One value of a unit file setting, quoted so that blanks, quotes,
// backslashes and "%" specifiers in it are taken literally; in a command
// line "$" too, which would otherwise name a variable.
std::string quotedValue(const std::string& value, bool commandLine) {
    std::string quoted = "\"";
    for (char c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            throw common::Error("Unzul\u00e4ssiges Zeichen im Pfad: " + value);
        }
        if (c == '"' || c == '\\') quoted += '\\';
        if (c == '%' || (commandLine && c == '$')) quoted += c;
        quoted += c;
    }
    return quoted + "\"";
}

fs::path unitPath(const std::string& name) {
    return unitFolder() / (name + ".service");
}

common::FileError fileError(const char* what, const fs::path& path, int cause) {
    return common::FileError("Die Dienstdatei " + path.string() + " " + what + ": " +
                             std::strerror(cause));
}

// systemd reads a new or removed unit file only after a reload. Skipped where
// systemd does not run, and for a unit folder other than its own.
void reloadSystemd() {
    const char* folder = std::getenv("TAMRIX_SYSTEMD_DIR");
    if ((folder && *folder) || sd_booted() <= 0) return;
    char program[] = "systemctl";
    char command[] = "daemon-reload";
    char* argv[] = {program, command, nullptr};
    // The program blocks its termination signals; the child gets them back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid;
    int failed = posix_spawnp(&pid, program, nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (failed) throw common::Error("systemctl daemon-reload konnte nicht gestartet werden");
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw common::Error("systemctl daemon-reload ist fehlgeschlagen");
    }
}

}  // namespace

std::optional<std::string> serviceAccount() {
    if (!getpwnam(kServiceAccount)) return std::nullopt;
    return std::string(kServiceAccount);
}

fs::path unitFolder() {
    const char* folder = std::getenv("TAMRIX_SYSTEMD_DIR");
    return folder && *folder ? fs::path(folder) : fs::path("/etc/systemd/system");
}

std::string unitFileText(const ServiceUnit& unit) {
    std::string text =
        "[Unit]\n"
        "Description=" +
        unit.description +
        "\n"
        "After=network.target\n"
        "\n"
        "[Service]\n"
        "Type=notify\n"
        "ExecStart=" +
        quotedValue(unit.binary.string(), true) +
        "\n"
        "Restart=on-failure\n"
        "LimitNOFILE=65536\n";
    if (unit.user) {
        // An account name never needs quoting; refuse anything else.
        if (unit.user->empty() ||
            unit.user->find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-") !=
                std::string::npos)
            throw common::Error("Unzul\u00e4ssiger Kontoname: " + *unit.user);
        // Not root: port 443 needs the one capability.
        text += "User=" + *unit.user + "\nAmbientCapabilities=CAP_NET_BIND_SERVICE\n" +
                "NoNewPrivileges=true\n";
    }
    if (unit.dataFolder) {
        text +=
            "Environment=" + quotedValue("TAMRIX_DATA_DIR=" + unit.dataFolder->string(), false) +
            "\n";
    }
    text +=
        "\n"
        "[Install]\n"
        "WantedBy=multi-user.target\n";
    return text;
}

void installService(const ServiceUnit& unit) {
    std::string text = unitFileText(unit);
    fs::path path = unitPath(unit.name);
    // O_EXCL: an installed service is never replaced.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) {
        throw common::Error("Der angegebene Dienst ist bereits vorhanden: " + path.string());
    }
    if (fd < 0) throw fileError("kann nicht geschrieben werden", path, errno);
    ssize_t written = ::write(fd, text.data(), text.size());
    int cause = written < 0 ? errno : ENOSPC;
    if (::close(fd) != 0 && written == static_cast<ssize_t>(text.size())) {
        cause = errno;
        written = -1;
    }
    if (written != static_cast<ssize_t>(text.size())) {
        ::unlink(path.c_str());
        throw fileError("kann nicht geschrieben werden", path, cause);
    }
    reloadSystemd();
}

void uninstallService(const std::string& name) {
    fs::path path = unitPath(name);
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT) {
            throw common::Error("Der angegebene Dienst ist kein installierter Dienst: " +
                                path.string());
        }
        throw fileError("kann nicht entfernt werden", path, errno);
    }
    reloadSystemd();
}

}  // namespace app
