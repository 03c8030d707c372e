// The database's own time for the catalogue page's title search: the
// statement the page runs (its head lines, the bound title pattern, ISBN and
// barcode, the order by title) through our data layer alone, and the same
// statement with the values written in through isql-fb, on the same file.
// For each term: time to open and read the grid's 12 columns of the first
// 20 rows, time to fetch all rows, and the memory the whole list holds.
//
//   result_list_bench CATALOGUE.fdb [--runs N] [--host HOST] [--term TEXT]...
//                     [--json]
//
// Without --term it lists all titles (the empty term). With --host the
// statements go through the Firebird server on that host as TAMRIX, with
// the password from $TAMRIX_DB_PASSWORD or the program's default; without,
// through the embedded engine. The data layer closes the file before
// isql-fb opens it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/upper_case.h"
#include "data/declared_columns.h"
#include "data/statements.h"
#include "db/connection.h"
#include "db/query.h"
#include "server/server_controller.h"

namespace {

using Clock = std::chrono::steady_clock;

// The catalogue page's search lines; the casts give the bound terms room.
constexpr const char* kTitleLine = "WHERE Upper(b.Title) LIKE cast(? as varchar(8191))";
// Same cast as the title line; ISBN and barcode must equal the term exactly.
constexpr const char* kIsbnLine = "  OR b.ISBN = cast(? as varchar(8191))";
constexpr const char* kBarcodeLine = "  OR b.BARCODE = cast(? as varchar(8191))";
// Has no terminating ';' here; literalSearch adds one for isql-fb.
constexpr const char* kOrderLine = "ORDER BY b.Title ASC";

// Read by name, in this order, for each row of the first block.
const char* kGridColumns[] = {"TITLE",          "Barcode",    "INVENTORYNO", "MEDIATYPENAME",
                              "RLabel",         "READERNAME", "DATE_OUT",    "AUTHORNAME",
                              "RESERVED_UNTIL", "FREETEXT1",  "FREETEXT2",   "FREETEXT3"};

// runs defaults to 3; terms holds each --term given, or a single empty term.
struct Settings {
    std::string database;
    std::string host;
    std::string password;
    int runs = 3;
    bool json = false;
    std::vector<std::string> terms;
};

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes values by copy, so sorting leaves the caller's vector alone. With an even count it picks
// the upper middle: {4, 1, 3, 2} gives 3. An empty vector gives 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Resident memory of this benchmark process itself, read from the VmRSS line.
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Doubles each single quote inside an SQL string literal: O'Hara becomes 'O''Hara'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// Closes the query and rebuilds its statement from scratch, so the next open executes it again.
void setSearch(db::Query& query, const std::string& term) {
    query.close();
    query.sql().clear();
    for (std::string_view line : data::resultListHead()) query.sql().add(std::string(line));
    query.sql().add(kTitleLine);
    query.sql().add(kIsbnLine);
    query.sql().add(kBarcodeLine);
    query.sql().add(kOrderLine);
    query.setRequiredFields(data::columnNames(data::resultListColumns()));
    // Parameters follow the order of the ? marks: title pattern, ISBN, barcode. The term rose
    // binds %ROSE%, then rose twice.
    query.params().at(0).setAsString("%" + common::upperCase(term) + "%");
    query.params().at(1).setAsString(term);
    query.params().at(2).setAsString(term);
}

// The same statement with the values written in, for isql-fb.
std::string literalSearch(const std::string& term) {
    // Same head lines and where clause as setSearch, with the values quoted in, so isql-fb runs
    // the statement the data layer runs.
    std::string text;
    for (std::string_view line : data::resultListHead()) text += std::string(line) + "\n";
    text += "WHERE Upper(b.Title) LIKE " + quoted("%" + common::upperCase(term) + "%") + "\n";
    text += "  OR b.ISBN = " + quoted(term) + "\n";
    text += "  OR b.BARCODE = " + quoted(term) + "\n";
    return text + kOrderLine + ";\n";
}

// Reads the grid's 12 columns of the first 20 rows.
void readFirstBlock(db::Query& query) {
    // Rows count from 1, and fewer than 20 rows stops early. Each value's display text is built
    // and dropped, so the time covers converting all twelve columns.
    for (int row = 1; row <= 20 && query.hasRow(row); ++row)
        for (const char* column : kGridColumns)
            (void)query.fieldAt(row, query.fieldIndex(column)).displayText();
}

// Figures for one term through the data layer; the Ms fields are milliseconds.
struct DataLayerFigures {
    int rows = 0;
    double connectMs = 0;
    double firstBlockMs = 0;  // median
    double firstBlockFirstMs = 0;
    double allRowsMs = 0;  // median
    long listKilobytes = 0;
    // Bytes reported by the query's rowMemory() on the first run; printed in kB.
    size_t packedBytes = 0;
};

DataLayerFigures measureDataLayer(const Settings& settings, const std::string& term) {
    DataLayerFigures figures;
    db::Connection connection;
    connection.setDatabase(settings.database);
    connection.setHostName(settings.host);
    connection.setUser("TAMRIX");
    connection.setPassword(settings.password);
    auto start = Clock::now();
    // Connecting is timed once per term, outside the runs.
    connection.connect();
    figures.connectMs = millisecondsSince(start);

    db::Query query("ZQuery1", &connection);
    std::vector<double> firstBlock, allRows;
    for (int run = 0; run < settings.runs; ++run) {
        // First measure of a run: open, then read the first block.
        setSearch(query, term);
        start = Clock::now();
        query.open();
        readFirstBlock(query);
        firstBlock.push_back(millisecondsSince(start));

        // Second measure: open again and take recordCount, timed as all rows.
        setSearch(query, term);
        // The resident delta is of this process and is kept only from run 0; the deltas of later
        // runs are not recorded.
        long before = residentKilobytes();
        start = Clock::now();
        query.open();
        figures.rows = query.recordCount();
        allRows.push_back(millisecondsSince(start));
        if (run == 0) {
            figures.listKilobytes = residentKilobytes() - before;
            figures.packedBytes = query.rowMemory();
        }
    }
    query.close();
    figures.firstBlockMs = median(firstBlock);
    // The first run's time is kept apart from the median of all runs.
    figures.firstBlockFirstMs = firstBlock.front();
    figures.allRowsMs = median(allRows);
    return figures;
}

// exitCode stays -1 when the child did not exit normally, for instance when a signal ended it.
struct ChildRun {
    double milliseconds = 0;
    long maxResidentKilobytes = 0;
    int exitCode = -1;
};

// Runs isql-fb on the database with a script; its output goes nowhere.
ChildRun runIsql(const Settings& settings, const std::string& script) {
    // The process id in the name keeps benchmarks running at the same time from sharing a script
    // file.
    std::string scriptPath = std::filesystem::temp_directory_path() /
                             ("result_list_bench_" + std::to_string(getpid()) + ".sql");
    // The temporary stream is flushed and closed at the end of this statement, before isql-fb
    // reads the file.
    std::ofstream(scriptPath) << script;
    std::string database =
        settings.host.empty() ? settings.database : settings.host + ":" + settings.database;
    // The time runs from before fork to after wait4, so it includes starting isql-fb.
    auto start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        // Only stdout goes to /dev/null; stderr still reaches the terminal.
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        // The account goes through the environment, never the command line.
        setenv("ISC_USER", "TAMRIX", 1);
        setenv("ISC_PASSWORD", settings.password.c_str(), 1);
        // -q for quiet, -ch UTF8 as the connection's character set, -i for the script file.
        execlp("isql-fb", "isql-fb", "-q", "-ch", "UTF8", "-i", scriptPath.c_str(),
               database.c_str(), static_cast<char*>(nullptr));
        // Reached only when execlp fails; exit code 127 makes the run count as failed.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // On Linux, ru_maxrss is the child's peak resident memory in kilobytes.
    wait4(child, &status, 0, &usage);
    ChildRun run{millisecondsSince(start), usage.ru_maxrss,
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    std::filesystem::remove(scriptPath);
    return run;
}

// Median wall time of isql-fb runs of a script, less the median time of a
// run that only starts, attaches and asks for nothing.
struct IsqlFigures {
    // Median time of the trivial run; it is subtracted from both other times.
    double startMs = 0;
    double firstBlockMs = 0;
    double allRowsMs = 0;
    // Peak of the single all-rows run.
    long allRowsPeakKilobytes = 0;
    bool failed = false;
};

IsqlFigures measureIsql(const Settings& settings, const std::string& term) {
    IsqlFigures figures;
    // A non-zero exit in any run marks the term as failed; peak ends up holding the maximum of the
    // last run.
    auto medianRun = [&](const std::string& script, int runs, long* peak) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            ChildRun run = runIsql(settings, script);
            if (run.exitCode != 0) figures.failed = true;
            times.push_back(run.milliseconds);
            if (peak) *peak = run.maxResidentKilobytes;
        }
        return median(times);
    };
    // isql-fb runs are capped at 3 per script, whatever --runs says.
    int runs = std::min(settings.runs, 3);
    // A query on the one-row system table: it only starts, attaches and gets a trivial answer.
    figures.startMs = medianRun("SELECT 1 FROM rdb$database;\n", runs, nullptr);
    std::string statement = literalSearch(term);
    // SET ROWCOUNT 20 stops after the first 20 rows, and SET BLOB OFF leaves blob contents out.
    // The result is clamped at 0, so a startMs above this median cannot make the figure negative.
    figures.firstBlockMs =
        std::max(0.0, medianRun("SET BLOB OFF;\nSET ROWCOUNT 20;\n" + statement, runs, nullptr) -
                          figures.startMs);
    // The full list runs once only.
    figures.allRowsMs =
        std::max(0.0, medianRun("SET BLOB OFF;\n" + statement, 1, &figures.allRowsPeakKilobytes) -
                          figures.startMs);
    return figures;
}

// Prints one JSON line per term with --json; otherwise two or three readable lines.
void report(const Settings& settings, const std::string& term, const DataLayerFigures& data,
            const IsqlFigures& isql) {
    const char* engine = settings.host.empty() ? "embedded" : "server";
    if (settings.json) {
        std::string escaped;
        // Only quote and backslash are escaped; other characters pass through as they are.
        for (char c : term) {
            if (c == '"' || c == '\\') escaped += '\\';
            escaped += c;
        }
        std::printf(
            "{\"mode\":\"database\",\"engine\":\"%s\",\"term\":\"%s\",\"rows\":%d,"
            "\"connect_ms\":%.3f,\"first20_ms\":%.3f,\"first20_first_run_ms\":%.3f,"
            "\"all_ms\":%.3f,\"list_kb\":%ld,\"packed_kb\":%zu,\"isql_start_ms\":%.3f,"
            "\"isql_first20_ms\":%.3f,\"isql_all_ms\":%.3f,\"isql_peak_kb\":%ld,"
            "\"isql_failed\":%s}\n",
            engine, escaped.c_str(), data.rows, data.connectMs, data.firstBlockMs,
            data.firstBlockFirstMs, data.allRowsMs, data.listKilobytes, data.packedBytes / 1024,
            isql.startMs, isql.firstBlockMs, isql.allRowsMs, isql.allRowsPeakKilobytes,
            isql.failed ? "true" : "false");
        // Flushes so each term's line leaves at once, even when stdout is a pipe.
        std::fflush(stdout);
        return;
    }
    std::printf("Title search '%s', %d rows, %s (%s)\n", term.c_str(), data.rows,
                settings.database.c_str(), engine);
    std::printf(
        "  data layer: connect %.1f ms; open + first 20 rows %.1f ms (first run %.1f ms); "
        "all rows %.0f ms; whole list %ld kB resident (%zu kB of packed rows)\n",
        data.connectMs, data.firstBlockMs, data.firstBlockFirstMs, data.allRowsMs,
        data.listKilobytes, data.packedBytes / 1024);
    if (isql.failed)
        std::printf("  isql-fb failed\n");
    else
        std::printf(
            "  isql-fb:    start and attach %.0f ms; then first 20 rows %.0f ms; "
            "all rows %.0f ms (%ld kB peak resident)\n",
            isql.startMs, isql.firstBlockMs, isql.allRowsMs, isql.allRowsPeakKilobytes);
}

// Exit code 2 marks wrong usage, set apart from 1 for a failed run.
int usage() {
    std::fprintf(stderr,
                 "usage: result_list_bench CATALOGUE.fdb [--runs N] [--host HOST] "
                 "[--term TEXT]... [--json]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    Settings settings;
    // The path is made absolute against the current directory before it goes to the data layer and
    // to isql-fb.
    settings.database = std::filesystem::absolute(argv[1]).string();
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--json") {
            settings.json = true;
        } else if (arg == "--runs" && i + 1 < argc) {
            // At least one run: a non-number makes atoi give 0, and so 1.
            settings.runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--host" && i + 1 < argc) {
            settings.host = argv[++i];
        } else if (arg == "--term" && i + 1 < argc) {
            settings.terms.push_back(argv[++i]);
        } else {
            // An unknown option, or one missing its value, stops with usage.
            return usage();
        }
    }
    // The empty term binds %% and so lists all titles.
    if (settings.terms.empty()) settings.terms.push_back("");
    const char* password = std::getenv("TAMRIX_DB_PASSWORD");
    // An unset or empty variable falls back to the server controller's default password.
    settings.password =
        password && *password ? password : server::TIWServerController::StandardDatabasePassword;
    // Checked only for the embedded engine; with --host the path names a file on the server.
    if (settings.host.empty() && !std::filesystem::exists(settings.database)) {
        std::fprintf(stderr, "%s is missing: make it with make-catalogue\n",
                     settings.database.c_str());
        return 2;
    }
    try {
        bool failed = false;
        for (const std::string& term : settings.terms) {
            // Data layer first, then isql-fb, one term at a time.
            DataLayerFigures data = measureDataLayer(settings, term);
            IsqlFigures isql = measureIsql(settings, term);
            // An isql-fb failure makes the exit code 1 but lets later terms run; an exception from
            // the data layer ends the whole program with 1 instead.
            failed = failed || isql.failed;
            report(settings, term, data, isql);
        }
        return failed ? 1 : 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "result_list_bench: %s\n", error.what());
        return 1;
    }
}
