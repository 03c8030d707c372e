// The most expensive free clauses the check lets through, run as the
// catalogue page runs them (result list head, clause, order line, every row
// fetched) on a generated catalogue with reviews and cover pictures: the
// database file keeps its size. A refused clause run past the check grows
// it, which shows that the size would tell.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/free_clause_check.h"
#include "data/statements.h"
#include "db/connection.h"
#include "db/query.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string repeat(std::string_view text, size_t times) {
    std::string result;
    for (size_t i = 0; i < times; ++i) result += text;
    return result;
}

std::vector<std::string> expensiveClauses() {
    std::string charCast = "CAST(b.TITLE AS CHAR(1000))";
    std::string inList = "WHERE b.ID IN (1";
    for (int i = 2; i <= 197; ++i) inList += ", " + std::to_string(i);
    return {
        // BLOB columns read by every text predicate, against long patterns
        "WHERE b.REVIEW LIKE '%' || LPAD('', 1000, '_%') || 'x%'\n"
        "  OR b.IMAGE CONTAINING RPAD('', 1000, 'x')\n"
        "  OR b.REVIEW STARTING WITH RPAD('', 1000, 'Ein ')\n"
        "  OR b.REVIEW NOT CONTAINING LPAD('x', 1000, 'yx') AND b.IMAGE IS NOT NULL",
        // the longest strings the functions may build, concatenated
        "WHERE CHAR_LENGTH(LPAD(b.TITLE, 1000, 'x') || RPAD(b.KEYWORDS, 1000, 'y') ||\n"
        "  CAST(b.HYPERLINK AS CHAR(1000)) || REPLACE(b.TITLE, 'e', '')) = 1",
        "WHERE CHAR_LENGTH(" + repeat(charCast + " || ", 7) + charCast + ") = 1",
        "WHERE RPAD(b.TITLE, 1000, 'a') LIKE LPAD('', 1000, '%a') || 'b'",
        // each limit reached
        "WHERE " + repeat("UPPER(", 31) + "CASE WHEN b.TITLE IS NULL THEN '' ELSE b.TITLE END" +
            repeat(")", 31) + " CONTAINING 'E'",
        inList + ")",
        "WHERE Upper(b.Title) LIKE '%" + repeat("\u00c4", 3970) + "%'",
    };
}

class FreeClauseFileSizeTest : public testing::Test {
  protected:
    void SetUp() override {
        // The embedded engine's locks in a folder of this test only.
        fs::create_directories(folder_ / "lock");
        setenv("FIREBIRD_LOCK", (folder_ / "lock").c_str(), 1);
        path_ = (folder_ / "catalogue.fdb").string();
        std::string command = std::string(MAKE_CATALOGUE) + " --titles 300 --seed 7 --out " +
                              path_ + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        connection_.setDatabase(path_);
        connection_.setUser("TAMRIX");
    }

    // Opens the result list with the clause and fetches every row.
    void runClause(const std::string& clause) {
        db::Query query("ZQuery1", &connection_);
        data::addLines(query.sql(), data::resultListHead());
        query.sql().add(clause);
        query.sql().add("ORDER BY b.title ASC");
        query.open();
        query.last();
    }

    std::uintmax_t fileSize() const { return fs::file_size(path_); }

    testsupport::TempFolder folder_;
    std::string path_;
    db::Connection connection_;
};

TEST_F(FreeClauseFileSizeTest, AllowedClausesLeaveTheFileAsItIs) {
    std::uintmax_t before = fileSize();
    for (const std::string& clause : expensiveClauses()) {
        ASSERT_EQ(data::freeClauseProblem(clause), std::nullopt) << clause;
        EXPECT_NO_THROW(runClause(clause)) << clause;
    }
    connection_.disconnect();
    EXPECT_EQ(fileSize(), before);

    // A temporary BLOB of 10,000 characters per review: megabytes more.
    std::string refused = "WHERE CHAR_LENGTH(LPAD(b.REVIEW, 10000, 'x')) = 1";
    ASSERT_NE(data::freeClauseProblem(refused), std::nullopt);
    runClause(refused);
    connection_.disconnect();
    EXPECT_GT(fileSize(), before + 1000000);
}

}  // namespace
