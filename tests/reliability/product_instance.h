#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/app/installed_program.h"

namespace reliability {

// Where the catalogue lives: a file the program opens itself (embedded), or
// the same kind of file served by the Firebird server on localhost.
enum class DatabasePath { Embedded, LocalServer };

struct ProductOptions {
    // Extra lines for the [Network] section ("MaxSessions=5\r\n").
    std::string networkSettings;
    DatabasePath database = DatabasePath::Embedded;
    // Extra lines for the [Database] section ("StatementTimeout=1\r\n").
    std::string databaseSettings{};
    // The catalogue to copy instead of the demo catalogue.
    std::filesystem::path catalogue{};
    // Serve that catalogue itself instead of a copy: a second instance on
    // the catalogue a first one handed to the local server.
    bool sameCatalogue = false;
};

// The real program (the windowed build) in a folder of its own on a fresh
// copy of the demo catalogue, serving HTTP on a port the system chooses.
class ProductInstance {
  public:
    explicit ProductInstance(ProductOptions options = {});
    ~ProductInstance();

    // True once it listens; the tests assert on it first.
    bool serving() const { return serving_; }
    int port() const { return port_; }
    pid_t pid() const { return child_ ? child_->pid() : -1; }
    // False once the process has ended (a crash, or stop()).
    bool running() const;
    // SIGTERM and wait; returns the exit status.
    int stop();
    // What the program printed so far: its log list, and after it what went
    // to stderr (a sanitizer's report among it).
    std::string output() const;

    const std::filesystem::path& catalogue() const { return catalogue_; }
    std::filesystem::path debugLog() const { return program_.debugLog(); }
    std::filesystem::path frameworkLog() const { return program_.frameworkLog(); }
    // Resident memory of the process in kB, from /proc: now, and the most
    // it has held so far.
    long residentKb() const;
    long peakResidentKb() const;

  private:
    testsupport::InstalledProgram program_;
    std::unique_ptr<testsupport::ChildProcess> child_;
    std::filesystem::path catalogue_;
    int port_ = 0;
    bool serving_ = false;
    bool stopped_ = false;
};

// A demo catalogue of that many titles (made once per test program and
// count); empty when it could not be made.
const std::filesystem::path& catalogueWithTitles(int titles);
// The catalogue every instance starts from: 120 titles.
const std::filesystem::path& demoCatalogue();

// The reservation columns of every title and every reader row, as text:
// equal snapshots mean nothing was written. Reads the file directly, so
// the program must have stopped (embedded), or through the local server.
std::string catalogueSnapshot(const std::filesystem::path& catalogue, DatabasePath database);

// Runs an isql-fb script on a catalogue; returns what it printed.
std::string runIsql(const std::filesystem::path& catalogue, DatabasePath database,
                    const std::string& script);

// The web account's password on the local server.
std::string webPassword();

}  // namespace reliability
