// Free clauses that once crashed, stalled or filled the server, posted to the
// real program, embedded and through the Firebird server on localhost: each
// is refused with a German message naming its limit before it reaches the
// database, the catalogue file keeps its size, and the program serves on.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/reliability/long_statement.h"

namespace reliability {
namespace {

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

struct HostileClause {
    const char* name;
    std::string clause;
};

const HostileClause kClauses[] = {
    {"30,000 minus signs", "WHERE b.ID =" + repeated(" - 1", 30000)},
    {"100,000 terms", "WHERE b.ID = 1" + repeated("+1", 100000)},
    {"nesting 100,000 deep", "WHERE " + repeated("(", 100000) + "1=1" + repeated(")", 100000)},
    {"SIMILAR TO", "WHERE RPAD('a', 40, 'a') SIMILAR TO '(a|aa)*b'"},
    {"LPAD of a review", "WHERE CHAR_LENGTH(LPAD(b.REVIEW, 500000000, 'x')) = 1"},
};

class HostileClauseTest : public testing::TestWithParam<DatabasePath> {};

TEST_P(HostileClauseTest, IsRefusedBeforeTheDatabaseAndTheProgramServesOn) {
    if (GetParam() == DatabasePath::LocalServer && !localServerAnswers())
        GTEST_SKIP() << "no Firebird server on localhost";
    ProductOptions options;
    options.database = GetParam();
    ProductInstance product(options);
    ASSERT_TRUE(product.serving()) << product.output();
    auto fileSize = std::filesystem::file_size(product.catalogue());

    HttpVisitor visitor(product.port());
    ASSERT_EQ(visitor.loadPage().status, 200);
    for (const HostileClause& hostile : kClauses) {
        SCOPED_TRACE(hostile.name);
        EXPECT_EQ(visitor.click("bntSQL", {{"IWMemo1", hostile.clause}}).status, 303);
        std::vector<std::string> messages = visitor.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages.front().rfind("Die freie Bedingung ", 0), 0u) << messages.front();
        EXPECT_TRUE(product.running());
    }
    EXPECT_EQ(std::filesystem::file_size(product.catalogue()), fileSize);
    expectAliveAndServing(product);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, HostileClauseTest,
                         testing::Values(DatabasePath::Embedded, DatabasePath::LocalServer),
                         [](const testing::TestParamInfo<DatabasePath>& info) {
                             return info.param == DatabasePath::Embedded ? "Embedded" : "LocalServer";
                         });

}  // namespace
}  // namespace reliability
