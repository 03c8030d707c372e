/*
 * Checks the test of the free WHERE clause a user may append to catalogue searches:
 * freeClauseProblem returns nullopt or the German message for what it refuses, and checkFreeClause
 * throws FreeClauseError with that message. Accepted clauses come from kAcceptedClauses, refused
 * ones from tables pairing each clause with its exact message, so a change of wording fails these
 * tests. The cases cover other statements and words, columns, functions, system names, characters,
 * comments, a missing leading WHERE, columns about readers, costly expressions and limits on
 * length, nesting depth and term count.
 */
#include "data/free_clause_check.h"

#include <gtest/gtest.h>

#include "accepted_clauses.h"

namespace {

// Each prefix is followed by the refused token as it appears in the clause, in its own case and
// quoting, e.g. "select" or R."PASSWORD".
const std::string kWord = "Die freie Bedingung enthält ein nicht erlaubtes Wort: ";
const std::string kColumn = "Die freie Bedingung enthält eine nicht erlaubte Spalte: ";
const std::string kFunction = "Die freie Bedingung enthält eine nicht erlaubte Funktion: ";
const std::string kSystemName = "Die freie Bedingung enthält einen nicht erlaubten Systemnamen: ";
const std::string kCharacter = "Die freie Bedingung enthält ein nicht erlaubtes Zeichen: ";
const std::string kNoWhere = "Die freie Bedingung muss mit WHERE beginnen.";

// Both entry points are tried on every accepted clause, so the returning and the throwing forms
// agree.
TEST(FreeClauseCheckTest, ConditionsOverTheCatalogueMayRun) {
    for (const char* clause : kAcceptedClauses) {
        EXPECT_EQ(data::freeClauseProblem(clause), std::nullopt) << clause;
        EXPECT_NO_THROW(data::checkFreeClause(clause)) << clause;
    }
}

TEST(FreeClauseCheckTest, EverythingBeyondAFilterIsRefused) {
    // Each entry is a refused clause and the whole message expected for it.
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
        // anything but a condition after WHERE would change the joins
        {"OR 1=1", kNoWhere},
        {" AND mt.Description = 'CD'", kNoWhere},
        {"\r\n(b.ID > 0)", kNoWhere},
        {"b.ID = 1", kNoWhere},
    };
    // Only the returned message is compared here; the throwing form is tried in
    // RefusalIsAnErrorNamingItsKind.
    for (const auto& [clause, message] : cases) {
        EXPECT_EQ(data::freeClauseProblem(clause), message) << clause;
    }
}

// With ReaderColumns::Refused every clause here is refused; with Allowed only those whose message
// names a refused column are still refused, which is what the has_value check compares.
TEST(FreeClauseCheckTest, WhileReaderNamesArePrivateNoConditionNamesAReader) {
    const std::string kReader = "Die freie Bedingung darf nicht nach Lesern fragen: ";
    const std::pair<const char*, std::string> cases[] = {
        {"WHERE r.LastName = 'Sch\u00e4fer'", kReader + "r.LastName"},
        {"WHERE UPPER(R.FIRSTNAME) LIKE 'A%'", kReader + "R.FIRSTNAME"},
        {"WHERE b.RESERVED_READERID <= 3", kReader + "b.RESERVED_READERID"},
        {"WHERE b.TITLE > '' AND readerid = 1", kReader + "readerid"},
        {"WHERE \"RESERVED_READERID\" IS NOT NULL", kReader + "\"RESERVED_READERID\""},
        {"WHERE b.\"READERID\" BETWEEN 1 AND 2", kReader + "b.\"READERID\""},
        // Still refused as before, whatever the setting.
        {"WHERE r.PASSWORD STARTING WITH 'a'", kColumn + "r.PASSWORD"},
    };
    for (const auto& [clause, message] : cases) {
        EXPECT_EQ(data::freeClauseProblem(clause, data::ReaderColumns::Refused), message) << clause;
        EXPECT_EQ(data::freeClauseProblem(clause, data::ReaderColumns::Allowed).has_value(),
                  message.rfind(kColumn, 0) == 0)
            << clause;
    }
    // What says only that a title is lent or reserved, and until when.
    for (const char* clause : {"WHERE b.DATE_OUT IS NOT NULL AND b.RESERVED_UNTIL > CURRENT_DATE",
                               "WHERE b.RESERVED_FROM IS NULL OR b.READERSAGE > 10"})
        EXPECT_EQ(data::freeClauseProblem(clause, data::ReaderColumns::Refused), std::nullopt)
            << clause;
}

TEST(FreeClauseCheckTest, WhatCouldCostWithoutBoundIsRefused) {
    const std::string kPrefix = "Die freie Bedingung ";
    const std::string kSimilar =
        kPrefix + "darf kein SIMILAR TO enthalten (bitte LIKE oder CONTAINING verwenden).";
    const std::string kBlob = " nur vor LIKE, CONTAINING, STARTING WITH oder IS NULL.";
    // Covers SIMILAR TO, lengths that are not a plain number up to 1000, REPLACE with a longer
    // replacement, BLOB columns outside the predicates that read them, and unpaired parentheses or
    // CASE.
    const std::pair<const char*, std::string> cases[] = {
        // exponential matching
        {"WHERE RPAD('a', 40, 'a') SIMILAR TO '(a|aa)*b'", kSimilar},
        {"WHERE b.TITLE similar to 'x'", kSimilar},
        // sizes that are no small literal
        {"WHERE CHAR_LENGTH(LPAD(b.REVIEW, 500000000, 'x')) = 1",
         kPrefix + "erlaubt bei LPAD als Länge nur eine Zahl bis 1000."},
        {"WHERE LPAD(b.TITLE, 1001) = 'x'",
         kPrefix + "erlaubt bei LPAD als Länge nur eine Zahl bis 1000."},
        {"WHERE rpad(b.TITLE, b.FLAGS) = 'x'",
         kPrefix + "erlaubt bei rpad als Länge nur eine Zahl bis 1000."},
        {"WHERE RPAD(b.TITLE, 1e3) = 'x'",
         kPrefix + "erlaubt bei RPAD als Länge nur eine Zahl bis 1000."},
        {"WHERE RPAD(b.TITLE) = 'x'",
         kPrefix + "erlaubt bei RPAD als Länge nur eine Zahl bis 1000."},
        {"WHERE CAST(b.TITLE AS VARCHAR(32000)) = 'x'",
         kPrefix + "erlaubt bei CAST nur Längen bis 1000."},
        {"WHERE CAST(CAST(b.ID AS CHAR(5)) AS CHAR(01001)) = 'x'",
         kPrefix + "erlaubt bei CAST nur Längen bis 1000."},
        // a temporary BLOB: the type is no word a condition may use
        {"WHERE CAST(b.TITLE AS BLOB SUB_TYPE TEXT) = 'x'",
         kPrefix + "enthält eine nicht erlaubte Spalte: BLOB"},
        {"WHERE REPLACE(b.TITLE, 'e', 'ee') = 'x'",
         kPrefix + "erlaubt bei REPLACE nur feste Texte, deren Ersatz nicht länger ist als das "
                   "Gesuchte."},
        {"WHERE REPLACE(b.TITLE, 'e', b.TITLE) = 'x'",
         kPrefix + "erlaubt bei REPLACE nur feste Texte, deren Ersatz nicht länger ist als das "
                   "Gesuchte."},
        // BLOB columns anywhere but before a predicate that reads them in place
        {"WHERE CHAR_LENGTH(LPAD(b.REVIEW, 10, 'x')) = 1", kPrefix + "erlaubt b.REVIEW" + kBlob},
        {"WHERE CAST(b.REVIEW AS VARCHAR(100)) = 'x'", kPrefix + "erlaubt b.REVIEW" + kBlob},
        {"WHERE COALESCE(b.REVIEW, '') CONTAINING 'x'", kPrefix + "erlaubt b.REVIEW" + kBlob},
        {"WHERE b.REVIEW || b.REVIEW LIKE 'y'", kPrefix + "erlaubt b.REVIEW" + kBlob},
        {"WHERE 'x' || REVIEW LIKE 'y'", kPrefix + "erlaubt REVIEW" + kBlob},
        {"WHERE b.TITLE LIKE b.REVIEW", kPrefix + "erlaubt b.REVIEW" + kBlob},
        {"WHERE b.REVIEW = 'x'", kPrefix + "erlaubt b.REVIEW" + kBlob},
        {"WHERE b.REVIEW COLLATE UNICODE_CI LIKE 'x'", kPrefix + "erlaubt b.REVIEW" + kBlob},
        {"WHERE UPPER(image) CONTAINING 'X'", kPrefix + "erlaubt image" + kBlob},
        {"WHERE b.\"IMAGE\" IS DISTINCT FROM NULL", kPrefix + "erlaubt b.\"IMAGE\"" + kBlob},
        {"WHERE b.IMAGE IS NOT TRUE", kPrefix + "erlaubt b.IMAGE" + kBlob},
        // the AND of a BETWEEN makes the BLOB its bound, compared as a value
        {"WHERE b.TITLE BETWEEN 'a' AND b.REVIEW IS NULL", kPrefix + "erlaubt b.REVIEW" + kBlob},
        {"WHERE b.ID BETWEEN (1) AND CASE WHEN 1 = 1 THEN 2 END AND b.ID NOT BETWEEN 3 AND "
         "b.REVIEW LIKE 'x'",
         kPrefix + "erlaubt b.REVIEW" + kBlob},
        // nesting without its partner
        {"WHERE (b.ID = 1", kPrefix + "enthält ein ( ohne passendes )."},
        {"WHERE b.ID = 1)", kPrefix + "enthält ein ) ohne passendes (."},
        {"WHERE (CASE WHEN b.ID = 1 THEN 1) END = 1", kPrefix + "enthält ein ) ohne passendes (."},
        {"WHERE case when b.ID = 1 then 1 else 0 = 1",
         kPrefix + "enthält ein case ohne passendes END."},
    };
    for (const auto& [clause, message] : cases) {
        EXPECT_EQ(data::freeClauseProblem(clause), message) << clause;
    }
}

// Each limit lets through a clause right at it and refuses one step beyond.
TEST(FreeClauseCheckTest, LimitsHoldAtTheirEdge) {
    // Joins times copies of text, e.g. repeat("(", 3) gives "(((".
    auto repeat = [](std::string_view text, size_t times) {
        std::string result;
        for (size_t i = 0; i < times; ++i) result += text;
        return result;
    };
    // The memo's title filter line: a term with umlauts and a doubled quote
    // up to 4000 characters in all.
    auto titleLine = [&](size_t characters) {
        // The head is 31 ASCII characters; adding n - 33 copies of Ä and the closing two gives n
        // characters, so titleLine(4000) is 4000 characters but 7967 bytes in UTF-8, and the limit
        // counts characters.
        std::string head = "WHERE Upper(b.Title) LIKE '%O''";
        return head + repeat("Ä", characters - head.size() - 2) + "%'";
    };
    // "WHERE b.ID IN (1, 2, ...)": three terms and one per number.
    auto inList = [](size_t terms) {
        std::string clause = "WHERE b.ID IN (1";
        // Numbers run from 1 to terms - 3; inList(200) lists 197 numbers, which with the three
        // other terms makes 200.
        for (size_t i = 2; i <= terms - 3; ++i) clause += ", " + std::to_string(i);
        return clause + ")";
    };
    auto nested = [&](size_t depth) {
        return "WHERE " + repeat("(", depth) + "b.ID = 1" + repeat(")", depth);
    };
    auto nestedCase = [&](size_t depth) {
        // One level fewer of parentheses because the CASE adds a level, so nestedCase(32) is 31
        // parentheses around one CASE.
        return "WHERE " + repeat("(", depth - 1) + "CASE WHEN b.ID = 1 THEN 1 END = 1" +
               repeat(")", depth - 1);
    };
    const std::string tooLong = "Die freie Bedingung ist zu lang (höchstens 4000 Zeichen).";
    const std::string tooDeep =
        "Die freie Bedingung ist zu tief geschachtelt (höchstens 32 Ebenen aus Klammern und CASE).";
    const std::string tooMany =
        "Die freie Bedingung hat zu viele Begriffe und Operatoren (höchstens 200).";
    struct Edge {
        std::string within, beyond, message;
    };
    const Edge edges[] = {
        {titleLine(4000), titleLine(4001), tooLong},
        // bytes that never make a character are counted as well
        {"WHERE b.TITLE = '" + repeat("\x80", 15000) + "'",
         "WHERE b.TITLE = '" + repeat("\x80", 16000) + "'", tooLong},
        {nested(32), nested(33), tooDeep},
        {nestedCase(32), nestedCase(33), tooDeep},
        {inList(200), inList(201), tooMany},
    };
    for (const Edge& edge : edges) {
        EXPECT_EQ(data::freeClauseProblem(edge.within), std::nullopt) << edge.within;
        EXPECT_EQ(data::freeClauseProblem(edge.beyond), edge.message) << edge.beyond;
    }
    // The attacks that took the database down end at a limit.
    EXPECT_EQ(data::freeClauseProblem("WHERE b.ID =" + repeat(" - 1", 30000)), tooLong);
    // 100,000 levels of parentheses also give the length message rather than the depth one.
    EXPECT_EQ(data::freeClauseProblem(nested(100000)), tooLong);
    // 2014 characters stay under the length limit, but the thousand additions pass 200 terms.
    EXPECT_EQ(data::freeClauseProblem("WHERE b.ID = 1" + repeat("+1", 1000)), tooMany);
}

TEST(FreeClauseCheckTest, RefusalIsAnErrorNamingItsKind) {
    try {
        // The thrown message names the word as written, here SELECT in upper case, and className
        // gives EFreeClauseError.
        data::checkFreeClause("WHERE b.id IN (SELECT id FROM readers)");
        FAIL() << "no error";
    } catch (const data::FreeClauseError& error) {
        EXPECT_EQ(error.what(), kWord + "SELECT");
        EXPECT_STREQ(error.className(), "EFreeClauseError");
    }
}

}  // namespace
