// Moves, row count and locate on a result list of 95 titles; lazy fetching;
// declared columns; the errors of a closed query and of a rejected statement.
#include <gtest/gtest.h>

#include <functional>

#include "data/declared_columns.h"
#include "data/statements.h"
#include "db/errors.h"
#include "db/query.h"
#include "tests/db/test_catalogue.h"

namespace {

class QueryNavigationTest : public testing::Test {
  protected:
    // Each test gets a connection configured for the test catalogue before its queries open.
    void SetUp() override { catalogue_.configure(connection_); }

    // All titles in title order: row 1 is title 1, row 2 title 2, row n
    // title n for n from 3.
    void openAllTitles() {
        list_.sql().clear();
        data::addLines(list_.sql(), data::resultListHead());
        // LIKE '%%' matches any title that is not null, so the page's form of condition selects
        // all 95 rows.
        list_.sql().add("WHERE Upper(b.Title) LIKE '%%'");
        list_.sql().add("ORDER BY b.Title ASC");
        // With the declared columns required, open fails when the statement lacks one of them.
        list_.setRequiredFields(data::columnNames(data::resultListColumns()));
        list_.open();
    }
    int currentId() { return list_.fieldByName("ID").asInteger(); }

    dbtest::TestCatalogue catalogue_;
    db::Connection connection_{"ZConnection1"};
    db::Query list_{"ZQuery1", &connection_};
};

TEST_F(QueryNavigationTest, MovesCountAndLocateOn95Rows) {
    openAllTitles();
    // Opening is lazy: only row 1 is fetched.
    EXPECT_EQ(list_.fetchedRows(), 1) << "opening fetches only the first row";
    EXPECT_EQ(list_.recNo(), 1);
    EXPECT_TRUE(list_.bof());
    EXPECT_FALSE(list_.eof());
    EXPECT_EQ(list_.fieldByName("TITLE").asString(), "Die Straße der Bäume");

    list_.prior();
    EXPECT_EQ(list_.recNo(), 1) << "prior at the first row stays";
    EXPECT_TRUE(list_.bof());
    // Twenty moves from row 1 land on row 21, and because row n holds title n its id is 21.
    for (int i = 0; i < 20; ++i) list_.next();
    EXPECT_EQ(list_.recNo(), 21);
    EXPECT_EQ(currentId(), 21);
    EXPECT_EQ(list_.fetchedRows(), 21) << "a move fetches only as far as it must";

    // The end button of the catalogue page: last, then 9 times back.
    list_.last();
    EXPECT_EQ(list_.recNo(), 95);
    // After last(), eof is already true on the last row itself, not only past it.
    EXPECT_TRUE(list_.eof());
    list_.next();
    EXPECT_EQ(list_.recNo(), 95) << "next at the last row stays";
    // Nine moves back from row 95 give row 86.
    for (int i = 0; i < 9; ++i) list_.prior();
    EXPECT_EQ(list_.recNo(), 86);
    EXPECT_EQ(list_.recordCount(), 95);

    list_.first();
    EXPECT_EQ(list_.recNo(), 1);
    // The field name is matched without regard to case; the value is given as text.
    EXPECT_TRUE(list_.locate("id", "60"));
    EXPECT_EQ(list_.recNo(), 60);
    EXPECT_FALSE(list_.locate("ID", "999"));
    EXPECT_FALSE(list_.locate("TITLE", "titel 004")) << "locate compares exactly";
    EXPECT_EQ(list_.recNo(), 60) << "a failed locate stays";
    EXPECT_TRUE(list_.locate("TITLE", "Titel 004"));
    EXPECT_EQ(currentId(), 4);

    // A block of the grid, read without moving.
    EXPECT_EQ(list_.fieldAt(81, list_.fieldIndex("ID")).asInteger(), 81);
    // fieldAt read row 81 without moving, so the current row is still the title found by locate.
    EXPECT_EQ(list_.recNo(), 4);
    EXPECT_FALSE(list_.hasRow(96));
}

// recordCount fetches every row to count them but leaves the current row where it was.
TEST_F(QueryNavigationTest, CountFetchesAllRowsWithoutMoving) {
    openAllTitles();
    list_.next();
    EXPECT_EQ(list_.recordCount(), 95);
    EXPECT_EQ(list_.fetchedRows(), 95);
    EXPECT_EQ(list_.recNo(), 2);
}

// An empty result has recNo 0 with eof and bof both true.
TEST_F(QueryNavigationTest, EmptyResultHasNoCurrentRow) {
    list_.sql().add("select id, title from books where id < 0");
    list_.open();
    EXPECT_TRUE(list_.isEmpty());
    EXPECT_EQ(list_.recNo(), 0);
    EXPECT_TRUE(list_.eof() && list_.bof());
    // Pointers to the four move methods run each move in turn; none of them leaves row 0.
    for (auto move : {&db::Query::first, &db::Query::last, &db::Query::next, &db::Query::prior}) {
        (list_.*move)();
        EXPECT_EQ(list_.recNo(), 0);
    }
    EXPECT_EQ(list_.recordCount(), 0);
    // A field of the missing current row reads as null, and as 0 when read as an integer.
    EXPECT_EQ(list_.fieldByName("ID").asInteger(), 0);
    EXPECT_TRUE(list_.fieldByName("TITLE").isNull());
}

TEST_F(QueryNavigationTest, ClosedQueryRefusesMovesAndReads) {
    std::vector<std::pair<const char*, std::function<void()>>> uses = {
        {"first", [&] { list_.first(); }},
        {"last", [&] { list_.last(); }},
        {"next", [&] { list_.next(); }},
        {"prior", [&] { list_.prior(); }},
        {"recordCount", [&] { list_.recordCount(); }},
        {"locate", [&] { list_.locate("ID", "1"); }},
        {"edit", [&] { list_.edit(); }},
    };
    // Both a query never opened and one opened and then closed must refuse every use with the same
    // error.
    for (bool wasOpened : {false, true}) {
        if (wasOpened) {
            openAllTitles();
            list_.close();
        }
        for (auto& [name, use] : uses) {
            try {
                use();
                ADD_FAILURE() << name << " worked on a closed query";
            } catch (const db::DatabaseError& e) {
                // The message starts with the query's name.
                EXPECT_STREQ(e.what(),
                             "ZQuery1: Operation bei geschlossener Datenmenge nicht möglich")
                    << name;
                EXPECT_STREQ(e.className(), "EDatabaseError");
            }
        }
    }
    // Reading a field of a closed query throws as well.
    EXPECT_THROW(list_.fieldByName("ID").asInteger(), db::DatabaseError);
}

TEST_F(QueryNavigationTest, ChangingTheStatementClosesTheResult) {
    openAllTitles();
    list_.sql().clear();
    // Clearing the statement text closes the open result.
    EXPECT_FALSE(list_.isOpen());
}

TEST_F(QueryNavigationTest, MissingDeclaredColumnFailsAtOpen) {
    list_.sql().add("SELECT b.id, b.title FROM books b");
    list_.setRequiredFields(data::columnNames(data::resultListColumns()));
    try {
        list_.open();
        FAIL() << "opened without the declared columns";
    } catch (const db::DatabaseError& e) {
        // The error names a missing declared column, and the query stays closed.
        EXPECT_STREQ(e.what(), "ZQuery1: Feld 'MANDANT' nicht gefunden");
    }
    EXPECT_FALSE(list_.isOpen());

    // Further columns are fine; names count without regard to case.
    list_.setRequiredFields({"Id", "TITLE"});
    // "Id" matches the column ID because names are compared without regard to case; the two
    // columns are exactly the ones selected.
    list_.open();
    EXPECT_EQ(list_.fieldCount(), 2);
}

TEST_F(QueryNavigationTest, RejectedStatementRaisesTheDatabaseError) {
    data::addLines(list_.sql(), data::resultListHead());
    // The quote inside O'NEIL ends the string literal early, so the server rejects the statement
    // and the error carries its SQL code.
    list_.sql().add("WHERE Upper(b.Title) LIKE '%O'NEIL%'");
    list_.sql().add("ORDER BY b.Title ASC");
    try {
        list_.open();
        FAIL() << "opened a broken statement";
    } catch (const db::FirebirdError& e) {
        EXPECT_EQ(e.sqlCode(), -104);
        EXPECT_NE(std::string(e.what()).find("Token unknown"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(list_.isOpen());

    // The web account may write the reservation columns of books, no other.
    db::Query write("ZQuery2", &connection_);
    // The web account may not write the title column, so the update fails with a permission error.
    write.sql().add("update books set title = 'x' where id = 1");
    try {
        write.execute();
        FAIL() << "the web account changed a title";
    } catch (const db::FirebirdError& e) {
        EXPECT_NE(std::string(e.what()).find("no permission"), std::string::npos) << e.what();
    }
}

TEST_F(QueryNavigationTest, DataChangeRunsOnOpenAndOnMoves) {
    int changes = 0;
    list_.setOnDataChange([&] { ++changes; });
    openAllTitles();
    EXPECT_EQ(changes, 1);
    list_.next();
    list_.prior();
    // Open counts once and next and prior count once each, which makes 3.
    EXPECT_EQ(changes, 3);
    list_.prior();
    // Prior at row 1 does not move, so no change is reported.
    EXPECT_EQ(changes, 3) << "no change when the row stays";
}

}  // namespace
