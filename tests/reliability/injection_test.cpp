// SQL injection probes through the real pages: the search term and the
// login name reach the database as bound values, so the classic probes find
// nothing and log nobody in; the free clause, whose job is a condition,
// refuses what reaches beyond the catalogue. sqlmap runs the same fields
// much harder in scripts/test --long.
#include <gtest/gtest.h>

#include "tests/reliability/product_test.h"

namespace reliability {
namespace {

using Injection = ProductTest;

TEST_F(Injection, SearchTermsAreValuesNotStatementText) {
    HttpVisitor visitor(product.port());
    ASSERT_EQ(visitor.loadPage().status, 200);
    for (const char* term : {"' OR '1'='1", "x' OR 1=1 --", "' UNION SELECT id FROM readers --",
                             "'; DELETE FROM books; --", "\\' OR 1=1 /*"}) {
        EXPECT_EQ(visitor.click("btnFilter", {{"edFilter", term}}).status, 303) << term;
        EXPECT_TRUE(visitor.messages().empty()) << term << ": " << visitor.messages().front();
        EXPECT_EQ(visitor.html().find("tx-cur"), std::string::npos)
            << term << " found titles: the term changed the statement";
    }
    expectSearchWorks(visitor);
}

TEST_F(Injection, LoginNamesAndPasswordsLogNobodyIn) {
    HttpVisitor visitor(product.port());
    ASSERT_EQ(visitor.loadPage().status, 200);
    const std::pair<const char*, const char*> probes[] = {
        {"' OR '1'='1", "x"},        {"anna' --", "x"},  {"anna", "' OR '1'='1"},
        {"' OR 1=1 ROWS 1 --", "x"}, {"ANNA'||''", "x"},
    };
    for (const auto& [name, password] : probes) {
        EXPECT_EQ(visitor.click("btnLogin", {{"edName", name}, {"edPasswort", password}}).status,
                  303);
        EXPECT_EQ(visitor.messages(),
                  std::vector<std::string>{"Ung\u00fcltiger Benutzername oder falsches Passwort"})
            << name << " / " << password;
        EXPECT_NE(visitor.html().find("nicht angemeldet"), std::string::npos) << name;
    }
    EXPECT_EQ(count(debugLog(), "Login OK"), 0);
}

TEST_F(Injection, TheFreeClauseRefusesReaderTablesAndSubSelects) {
    HttpVisitor visitor(product.port());
    ASSERT_EQ(visitor.loadPage().status, 200);
    for (const char* clause : {
             "WHERE b.id IN (SELECT id FROM readers)",
             "WHERE 1=1 UNION SELECT * FROM readers",
             "WHERE EXISTS (SELECT 1 FROM readers WHERE password STARTING WITH 'a')",
             "WHERE b.TITLE = (SELECT FIRST 1 password FROM readers)",
             "WHERE r.PASSWORD STARTING WITH 'a'",
             "WHERE r.USERNAME = 'anna'",
             "WHERE 1=1; DELETE FROM books",
             "WHERE 1=1 /* */ OR b.id IN (SELECT id FROM rdb$relations)",
         }) {
        EXPECT_EQ(visitor.click("bntSQL", {{"IWMemo1", clause}}).status, 303) << clause;
        ASSERT_EQ(visitor.messages().size(), 1u) << clause;
        EXPECT_EQ(visitor.messages()[0].rfind("Die freie Bedingung ", 0), 0u)
            << clause << ": " << visitor.messages()[0];
        EXPECT_EQ(visitor.html().find("tx-cur"), std::string::npos) << clause << " ran";
    }
    // A condition over the catalogue still runs.
    EXPECT_EQ(visitor.click("bntSQL", {{"IWMemo1", "WHERE b.id < 10"}}).status, 303);
    EXPECT_TRUE(visitor.messages().empty());
    EXPECT_NE(visitor.html().find("tx-cur"), std::string::npos);
}

}  // namespace
}  // namespace reliability
