// The clauses the check lets through run on a real (embedded) Firebird
// database after the result list's head lines, so the check accepts nothing
// that the database reads differently or refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "accepted_clauses.h"
#include "data/free_clause_check.h"

namespace {

namespace fs = std::filesystem;

// The clause text is appended right after the last join line, so the aliases b, a, r and mt are
// the names it can refer to.
const char* kHeadLines =
    "SELECT b.*,\n"
    "  coalesce(mt.KeyName,'') ||','|| coalesce(mt.Description,'') as MediaTypeName,\n"
    "  coalesce(a.LastName,'')||', '||coalesce(a.Firstname,'') AS Authorname,\n"
    "  coalesce(r.LastName,'')||', '||coalesce(r.firstname,'') as readerName\n"
    "FROM books b\n"
    "  LEFT OUTER JOIN Authors a ON (b.Authorid = a.id)\n"
    "  LEFT OUTER JOIN readers r ON (b.readerid = r.id)\n"
    "  LEFT OUTER JOIN MediaTypes mt on (b.mediatype=mt.id)\n";

// The tables and columns the clauses name.
const char* kSchema =
    "create table books (ID integer not null primary key, MANDANT smallint, AUTHORID integer,\n"
    "  READERID smallint, MEDIATYPE smallint, TITLE varchar(255), SUBTITLE varchar(255),\n"
    "  ISBN varchar(20), BARCODE varchar(30), PRICE double precision, PUBLISHINGDATE date,\n"
    "  FLAGS integer, CHECKED smallint, RESERVED_UNTIL date, CREATEDATE date,\n"
    "  KEYWORDS varchar(400), IMAGE blob sub_type binary, REVIEW blob sub_type text);\n"
    "create table Authors (ID integer, LASTNAME varchar(50), FIRSTNAME varchar(50));\n"
    "create table readers (ID integer, LASTNAME varchar(50), FIRSTNAME varchar(50),\n"
    "  USERNAME varchar(50), PASSWORD varchar(32), BARCODE varchar(30), CREATEDATE date);\n"
    "create table MediaTypes (ID integer, KEYNAME varchar(20), DESCRIPTION varchar(250));\n"
    "insert into books (ID, TITLE, PRICE) values (1, 'Der M\u00fcller', 9.5);\n"
    "commit;\n";

class FreeClauseFirebirdTest : public testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp skips the test body but TearDown still runs; folder_ is still empty
        // then, so TearDown removes nothing.
        if (std::system("command -v isql-fb >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "isql-fb is not installed";
        }
        // The process id keeps test processes running at the same time apart; remove_all clears
        // what an earlier process with the same id left behind.
        folder_ = fs::temp_directory_path() / ("free_clause_firebird_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "lock");
        // The embedded engine keeps its locks in a folder of this test only.
        setenv("FIREBIRD_LOCK", (folder_ / "lock").c_str(), 1);
        // A successful run is expected to print nothing, so any output is taken as an error and
        // shown by the assertion.
        std::string output =
            runIsql(std::string("create database '") + (folder_ / "catalogue.fdb").string() +
                    "' user 'SYSDBA' default character set UTF8;\n" + kSchema);
        ASSERT_EQ(output, "") << output;
    }
    void TearDown() override {
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    // Runs the script with isql-fb; returns what it printed, errors included.
    std::string runIsql(const std::string& script) {
        fs::path file = folder_ / "script.sql";
        // The temporary stream is closed at the end of this statement, so the whole script is on
        // disk before isql-fb reads it.
        std::ofstream(file, std::ios::binary) << script;
        // 2>&1 sends isql-fb's error messages into the pipe as well, so they end up in the
        // returned text.
        std::string command = "isql-fb -q -ch UTF8 -i '" + file.string() + "' 2>&1";
        std::string output;
        // If popen fails, the returned output stays empty.
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            while (size_t read = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, read);
            pclose(pipe);
        }
        return output;
    }

    // Each runIsql call starts a new isql-fb process, so every script that reads the database must
    // begin with this line.
    std::string connectLine() const {
        return "connect '" + (folder_ / "catalogue.fdb").string() + "' user 'SYSDBA';\n";
    }

    fs::path folder_;
};

TEST_F(FreeClauseFirebirdTest, AcceptedClausesRunAsFilters) {
    // In list mode isql-fb prints each column as its padded name followed by its value on one
    // line; the marks searched for below depend on that layout.
    std::string script = connectLine() + "set list on;\n";
    for (size_t i = 0; i < kAcceptedClauses.size(); ++i) {
        // An empty optional means the check allows the clause.
        ASSERT_FALSE(data::freeClauseProblem(kAcceptedClauses[i])) << kAcceptedClauses[i];
        // Each clause is wrapped in a count(*) over the ordered result list, so a row count is
        // printed instead of the rows, and its index goes into CLAUSE_NO.
        script += "select " + std::to_string(i) + " as CLAUSE_NO, count(*) as TITLES from (\n" +
                  kHeadLines + kAcceptedClauses[i] + "\nORDER BY b.Title ASC) q;\n";
    }
    std::string output = runIsql(script);
    for (size_t i = 0; i < kAcceptedClauses.size(); ++i) {
        // A mark appears only if that select ran; a clause Firebird refuses produces an error
        // message and no CLAUSE_NO line for its index.
        std::string mark = "CLAUSE_NO                       " + std::to_string(i) + "\n";
        EXPECT_NE(output.find(mark), std::string::npos) << kAcceptedClauses[i] << "\n" << output;
    }
    // The title filter line with an upper-cased umlaut finds the title.
    EXPECT_NE(output.find("CLAUSE_NO                       3\nTITLES                          1"),
              std::string::npos)
        << output;
}

}  // namespace
