// Opening the catalogue's result list of all titles: time to the first 20
// rows as the grid shows them, time to count all rows, and the memory the
// whole list holds; each next to the same statement run by isql-fb on the
// same file (embedded, one process after the other).
//
//   result_list_bench CATALOGUE.fdb [runs]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/declared_columns.h"
#include "data/statements.h"
#include "db/connection.h"
#include "db/query.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// The title search with an empty term, as the catalogue page sends it.
std::vector<std::string> allTitlesStatement() {
    std::vector<std::string> lines(data::resultListHead().begin(), data::resultListHead().end());
    lines.push_back("WHERE Upper(b.Title) LIKE '%%'");
    lines.push_back("  OR b.ISBN = ''");
    lines.push_back("  OR b.BARCODE = ''");
    lines.push_back("ORDER BY b.Title ASC");
    return lines;
}

const char* kGridColumns[] = {"TITLE",       "Barcode",    "INVENTORYNO",    "MEDIATYPENAME",
                              "RLabel",      "READERNAME", "DATE_OUT",       "AUTHORNAME",
                              "RESERVED_UNTIL", "FREETEXT1", "FREETEXT2",   "FREETEXT3"};

void setStatement(db::Query& query) {
    query.sql().clear();
    for (const std::string& line : allTitlesStatement()) query.sql().add(line);
    query.setRequiredFields(data::columnNames(data::resultListColumns()));
}

// Reads the grid's 12 columns of the first 20 rows.
size_t readFirstBlock(db::Query& query) {
    size_t bytes = 0;
    for (int row = 1; row <= 20 && query.hasRow(row); ++row)
        for (const char* column : kGridColumns)
            bytes += query.fieldAt(row, query.fieldIndex(column)).displayText().size();
    return bytes;
}

struct ChildRun {
    double milliseconds;
    long maxResidentKilobytes;
    int exitCode;
};

// Runs isql-fb embedded on the file with a script; its output goes nowhere.
ChildRun runIsql(const std::string& database, const std::string& script) {
    std::string scriptPath = std::filesystem::temp_directory_path() /
                             ("result_list_bench_" + std::to_string(getpid()) + ".sql");
    std::ofstream(scriptPath) << script;
    auto start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        execlp("isql-fb", "isql-fb", "-q", "-ch", "UTF8", "-u", "TAMRIX", "-i",
               scriptPath.c_str(), database.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    double ms = millisecondsSince(start);
    std::filesystem::remove(scriptPath);
    return {ms, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

std::string isqlScript(int rowLimit) {
    std::string script = "SET BLOB OFF;\nSET ROWCOUNT " + std::to_string(rowLimit) + ";\n";
    for (const std::string& line : allTitlesStatement()) script += line + "\n";
    return script + ";\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: result_list_bench CATALOGUE.fdb [runs]\n");
        return 2;
    }
    std::string database = std::filesystem::absolute(argv[1]).string();
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (!std::filesystem::exists(database)) {
        std::fprintf(stderr, "%s is missing: make it with make-catalogue\n", database.c_str());
        return 2;
    }

    std::vector<double> firstBlock, count;
    double connectMs = 0;
    long listKilobytes = 0;
    size_t rowBytes = 0;
    int rows = 0;
    {
        db::Connection connection;
        connection.setDatabase(database);
        connection.setUser("TAMRIX");
        auto start = Clock::now();
        connection.connect();
        connectMs = millisecondsSince(start);

        db::Query query("ZQuery1", &connection);
        setStatement(query);
        for (int run = 0; run < runs; ++run) {
            query.close();
            start = Clock::now();
            query.open();
            readFirstBlock(query);
            firstBlock.push_back(millisecondsSince(start));

            query.close();
            query.open();
            long before = residentKilobytes();
            start = Clock::now();
            rows = query.recordCount();
            count.push_back(millisecondsSince(start));
            listKilobytes = residentKilobytes() - before;
            rowBytes = query.rowMemory();
        }
        query.close();
    }

    std::printf("Result list of all titles, %d rows, %s\n", rows, database.c_str());
    std::printf("  data layer: connect %.1f ms; open + first 20 rows %.1f ms (first run %.1f ms); "
                "count all rows %.0f ms; whole list %ld kB resident (%zu kB of packed rows)\n",
                connectMs, median(firstBlock), firstBlock.front(), median(count), listKilobytes,
                rowBytes / 1024);

    ChildRun idle = runIsql(database, "SELECT 1 FROM rdb$database;\n");
    ChildRun first20 = runIsql(database, isqlScript(20));
    ChildRun all = runIsql(database, isqlScript(0));
    if (idle.exitCode != 0 || first20.exitCode != 0 || all.exitCode != 0) {
        std::printf("  isql-fb failed (exit %d/%d/%d)\n", idle.exitCode, first20.exitCode,
                    all.exitCode);
        return 1;
    }
    std::printf("  isql-fb:    start, attach and a trivial query %.0f ms; first 20 rows %.0f ms; "
                "all rows %.0f ms, %ld kB peak resident\n",
                idle.milliseconds, first20.milliseconds, all.milliseconds,
                all.maxResidentKilobytes);
    return 0;
}
