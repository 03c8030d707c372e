/*
 * Starts the windowed program in its own folder against a catalogue copy, lets tests watch and
 * stop it, and runs isql-fb scripts on catalogue files. Catalogues are generated once per title
 * count and shared. The constructor copies one, writes settings.ini and starts the child, whose
 * reported port decides serving().
 */
#include "tests/reliability/product_instance.h"

#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "server/server_controller.h"
#include "tests/app/listening_ports.h"

namespace reliability {

namespace fs = std::filesystem;

// Made once per test program and title count, and copied for each use.
const fs::path& catalogueWithTitles(int titles) {
    static testsupport::TempFolder folder;
    static std::mutex mutex;
    static std::map<int, fs::path> made;
    // The mutex guards the map across threads. Map entries never move, so the returned reference
    // stays valid as other counts are added.
    std::lock_guard guard(mutex);
    auto [entry, fresh] = made.try_emplace(titles);
    if (fresh) {
        fs::path out = folder / ("titles_" + std::to_string(titles) + ".fdb");
        std::string command = std::string(MAKE_CATALOGUE) + " --titles " + std::to_string(titles) +
                              " --seed 7 --out " + out.string() + " >/dev/null";
        // On failure the entry keeps an empty path and is never retried, since later calls find it
        // already present.
        if (std::system(command.c_str()) == 0) entry->second = out;
    }
    return entry->second;
}

const fs::path& demoCatalogue() {
    return catalogueWithTitles(120);
}

namespace {

// The server runs as the user firebird: it must reach the folder and own the file.
void handToServer(const fs::path& file) {
    // Without a firebird user nothing is changed.
    if (passwd* user = getpwnam("firebird")) {
        if (::chown(file.c_str(), user->pw_uid, user->pw_gid) != 0) std::perror("chown");
        for (fs::path folder = file.parent_path(); folder != folder.root_path();
             folder = folder.parent_path()) {
            std::error_code ignored;
            fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add, ignored);
            // Execute permission is added on each folder upward, up to and including the temp
            // directory, or until root; errors are ignored.
            if (folder == fs::temp_directory_path()) break;
        }
    }
}

// Port 0: the program listens on ports the system chooses and names them.
std::string settingsText(const fs::path& catalogue, const ProductOptions& options) {
    // Embedded use leaves HostName empty. The option strings land inside their sections, after the
    // fixed keys.
    std::string host = options.database == DatabasePath::LocalServer ? "localhost" : "";
    return "[Network]\r\nPort=0\r\nSSLPort=0\r\n" + options.networkSettings +
           "\r\n[Database]\r\nDBName=" + catalogue.string() + "\r\nHostName=" + host +
           "\r\nPassword=" + webPassword() + "\r\n" + options.databaseSettings +
           "\r\n[Pictures]\r\nLogo=" + TAMRIX_SOURCE_DIR "/data/demo/logo.jpg\r\n";
}

// The program runs with the same sanitizer options as the test.
std::map<std::string, std::string> sanitizerOptions() {
    std::map<std::string, std::string> options;
    // Only variables set in the test's environment are passed on.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) options[name] = value;
    return options;
}

}  // namespace

std::string webPassword() {
    const char* configured = std::getenv("TAMRIX_DB_PASSWORD");
    // An empty TAMRIX_DB_PASSWORD counts as unset.
    return configured && *configured ? configured
                                     : server::TIWServerController::StandardDatabasePassword;
}

ProductInstance::ProductInstance(ProductOptions options) : program_(TAMRIX_WINDOW_BUILD, "") {
    const fs::path& source = options.catalogue.empty() ? demoCatalogue() : options.catalogue;
    // With no catalogue the instance stays without a child: serving() is false, pid() is -1 and
    // stop() returns -1.
    if (source.empty()) return;
    if (options.sameCatalogue) {
        catalogue_ = source;
    } else {
        catalogue_ = program_.root() / "catalogue.fdb";
        fs::copy_file(source, catalogue_);
        // A shared catalogue is used in place, neither copied nor handed to the server.
        if (options.database == DatabasePath::LocalServer) handToServer(catalogue_);
    }

    testsupport::writeFile(program_.programFolder() / "settings.ini",
                           settingsText(catalogue_, options));
    child_ = program_.start({}, sanitizerOptions());
    // A port of 0 means no listening HTTP port was reported, so serving_ stays false.
    port_ = testsupport::waitForListeningPorts(*child_).http;
    serving_ = port_ != 0;
}

ProductInstance::~ProductInstance() {
    stop();
}

std::string ProductInstance::output() const {
    if (!child_) return {};
    std::string errors = child_->errors();
    return errors.empty() ? child_->output() : child_->output() + "stderr:\n" + errors;
}

bool ProductInstance::running() const {
    if (!child_ || stopped_) return false;
    // Looks without reaping, so that wait() still gets the status.
    siginfo_t info{};
    // WNOWAIT leaves the child unreaped, and si_pid stays 0 while it has not exited.
    return ::waitid(P_PID, static_cast<id_t>(child_->pid()), &info, WEXITED | WNOHANG | WNOWAIT) ==
               0 &&
           info.si_pid == 0;
}

int ProductInstance::stop() {
    if (!child_) return -1;
    // SIGTERM goes only to a live child; stopped_ then makes running() false from here on.
    if (running()) child_->signal(SIGTERM);
    stopped_ = true;
    return child_->wait();
}

namespace {

long statusKb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + field.size());
    return -1;
}

}  // namespace

long ProductInstance::residentKb() const {
    return statusKb(pid(), "VmRSS:");
}

long ProductInstance::peakResidentKb() const {
    return statusKb(pid(), "VmHWM:");
}

std::string runIsql(const fs::path& catalogue, DatabasePath database, const std::string& script) {
    testsupport::TempFolder folder;
    testsupport::writeFile(folder / "script.sql", script);
    std::string target = catalogue.string();
    std::string account = "-user SYSDBA";
    if (database == DatabasePath::LocalServer) {
        target = "localhost:" + target;
        // Embedded access uses SYSDBA without a password; through the server, the web account and
        // its password are used.
        account = "-user TAMRIX -password '" + webPassword() + "'";
    }
    std::string command = "isql-fb -q -ch UTF8 " + account + " -i " +
                          (folder / "script.sql").string() + " '" + target + "' 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

std::string catalogueSnapshot(const fs::path& catalogue, DatabasePath database) {
    return runIsql(catalogue, database,
                   "select id, reserved_from, reserved_until, reserved_readerid from books "
                   "order by id;\n"
                   "select id, lastname, firstname, username, password from readers order by id;\n"
                   "select count(*) from books;\n");
}

}  // namespace reliability
