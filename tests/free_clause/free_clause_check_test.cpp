#include "data/free_clause_check.h"

#include <gtest/gtest.h>

#include "accepted_clauses.h"

namespace {

const std::string kWord = "Die freie Bedingung enthält ein nicht erlaubtes Wort: ";
const std::string kColumn = "Die freie Bedingung enthält eine nicht erlaubte Spalte: ";
const std::string kFunction = "Die freie Bedingung enthält eine nicht erlaubte Funktion: ";
const std::string kSystemName = "Die freie Bedingung enthält einen nicht erlaubten Systemnamen: ";
const std::string kCharacter = "Die freie Bedingung enthält ein nicht erlaubtes Zeichen: ";

TEST(FreeClauseCheckTest, ConditionsOverTheCatalogueMayRun) {
    for (const char* clause : kAcceptedClauses) {
        EXPECT_EQ(data::freeClauseProblem(clause), std::nullopt) << clause;
        EXPECT_NO_THROW(data::checkFreeClause(clause)) << clause;
    }
}

TEST(FreeClauseCheckTest, EverythingBeyondAFilterIsRefused) {
    const std::pair<const char*, std::string> cases[] = {
        // other statements, sub-selects and set operations
        {"WHERE b.id IN (select id FROM readers)", kWord + "select"},
        {"WHERE 1=1 UNION SELECT * FROM readers", kWord + "UNION"},
        {"WHERE EXISTS (SELECT 1 FROM readers)", kWord + "EXISTS"},
        {"WITH x AS (SELECT 1 FROM readers) SELECT * FROM x", kWord + "WITH"},
        {"WHERE 1=1; DELETE FROM books", kCharacter + ";"},
        {"WHERE EXECUTE BLOCK AS BEGIN END", kWord + "EXECUTE"},
        {"WHERE b.TITLE = 'x' FOR UPDATE WITH LOCK", kWord + "UPDATE"},
        {"WHERE 1=1 ORDER BY b.TITLE", kWord + "ORDER"},
        {"WHERE 1=1 ROWS 5", kWord + "ROWS"},
        {"WHERE 1=1 GROUP BY b.TITLE", kWord + "GROUP"},
        {"WHERE b.TITLE = 'x' || CURRENT_USER", kWord + "CURRENT_USER"},
        // reader data and other tables
        {"WHERE r.USERNAME = 'admin'", kColumn + "r.USERNAME"},
        {"WHERE r.PASSWORD STARTING WITH 'a'", kColumn + "r.PASSWORD"},
        {"WHERE R.\"PASSWORD\" IS NULL", kColumn + "R.\"PASSWORD\""},
        {"WHERE x.TITLE = 1", kColumn + "x.TITLE"},
        {"WHERE b.* IS NULL", kColumn + "b.*"},
        {"WHERE b.\"title\" = 'x'", kColumn + "b.\"title\""},
        {"WHERE USERNAME = 'x'", kColumn + "USERNAME"},
        {"WHERE AUTHORNAME = 'x'", kColumn + "AUTHORNAME"},
        {"WHERE BARCODE = '4711'",
         "Die freie Bedingung enthält eine mehrdeutige Spalte: BARCODE (bitte als b.BARCODE "
         "schreiben)"},
        {"WHERE GEN_ID(gen_books, 1) > 0", kFunction + "GEN_ID"},
        {"WHERE b.TITLE = RDB$GET_CONTEXT('SYSTEM', 'DB_NAME')", kSystemName + "RDB$GET_CONTEXT"},
        {"WHERE MON$ATTACHMENTS.MON$USER = 'x'", kSystemName + "MON$ATTACHMENTS"},
        {"WHERE b.TITLE = \"RDB$DATABASE\".x", kSystemName + "\"RDB$DATABASE\""},
        // comments, parameters and what the database would read otherwise
        {"WHERE 1=1 /* */ UNION SELECT * FROM readers",
         "Die freie Bedingung darf keine Kommentare enthalten."},
        {"WHERE 1=1 --\nUNION SELECT * FROM readers",
         "Die freie Bedingung darf keine Kommentare enthalten."},
        {"WHERE b.TITLE = ?", kCharacter + "?"},
        {"WHERE b.TITLE = :name", kCharacter + ":"},
        {"WHERE b.TITLE = q'{'} OR r.PASSWORD > '{'}'", kCharacter + "}"},
        {"WHERE b.TITLE = _UTF8 'x'", kCharacter + "_"},
        {"WHERE b.TITLE = 'abc",
         "Die freie Bedingung enthält eine nicht abgeschlossene Zeichenkette."},
        {"WHERE b.\"TITLE = 1",
         "Die freie Bedingung enthält einen nicht abgeschlossenen Namen in Anführungszeichen."},
        {"WHERE T\u00dcTEL = 1", kCharacter + "\u00dc"},
    };
    for (const auto& [clause, message] : cases) {
        EXPECT_EQ(data::freeClauseProblem(clause), message) << clause;
    }
}

TEST(FreeClauseCheckTest, RefusalIsAnErrorNamingItsKind) {
    try {
        data::checkFreeClause("WHERE b.id IN (SELECT id FROM readers)");
        FAIL() << "no error";
    } catch (const data::FreeClauseError& error) {
        EXPECT_EQ(error.what(), kWord + "SELECT");
        EXPECT_STREQ(error.className(), "EFreeClauseError");
    }
}

}  // namespace
