// A result list opened as keys: the keys a statement selects, read at once
// and cut at a bound, in the same order as the full statement; a key list
// shared by two queries and never copied, not even when rows are gone; a
// BLOB of a row read after the block's own transaction has ended; and rows
// read on attachments that the connections share, not on their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/declared_columns.h"
#include "data/statements.h"
#include "db/query.h"
#include "tests/db/test_catalogue.h"

namespace {

class QueryKeyedTest : public testing::Test {
  protected:
    void SetUp() override { catalogue_.configure(connection_); }

    // The result list statement with this condition and order.
    void prepareList(db::Query& query, const std::string& condition, const std::string& order) {
        query.sql().clear();
        data::addLines(query.sql(), data::resultListHead());
        query.sql().add(condition);
        query.sql().add("ORDER BY " + order);
        query.setRequiredFields(data::columnNames(data::resultListColumns()));
    }
    // The ids statement of the same condition and order.
    static std::string idStatement(const std::string& condition, const std::string& order) {
        std::string text;
        for (std::string_view line : data::resultListIdHead()) text.append(line) += '\n';
        return text + condition + "\nORDER BY " + order;
    }
    // The ids of all rows, each row read (which drops the keys of rows gone).
    static std::vector<int> ids(db::Query& query) {
        std::vector<int> result;
        int title = query.fieldIndex("TITLE"), id = query.fieldIndex("ID");
        for (int row = 1; query.hasRow(row); ++row) {
            query.fieldAt(row, title).asString();
            if (query.hasRow(row)) result.push_back(query.fieldAt(row, id).asInteger());
        }
        return result;
    }

    dbtest::TestCatalogue catalogue_;
    db::Connection connection_{"ZConnection1"};
    db::Query list_{"ZQuery1", &connection_};
    db::Query other_{"ZQuery2", &connection_};
};

TEST_F(QueryKeyedTest, KeysOfAStatementComeInItsOrderAndAreCutAtTheBound) {
    // Every sort field of the page (bare, qualified and computed; NULL and
    // equal values among them) in both directions, under a few conditions.
    const char* conditions[] = {"", "WHERE b.ID > 2", "WHERE Upper(b.Title) LIKE '%1%'",
                                "WHERE a.LastName IS NULL OR b.Barcode > 'T000050'"};
    const char* fields[] = {"b.Title", "TITLE",    "Barcode",    "INVENTORYNO",
                            "RLabel",  "DATE_OUT", "AUTHORNAME", "RESERVED_UNTIL"};
    for (const char* condition : conditions) {
        for (const char* field : fields) {
            for (const char* direction : {" ASC", " DESC"}) {
                SCOPED_TRACE(std::string(condition) + " / " + field + direction);
                std::string tail = direction + std::string(", b.ID") + direction;
                prepareList(list_, condition, field + tail);
                list_.open();
                std::vector<int> expected = ids(list_);

                std::string statement =
                    idStatement(condition, data::resultListSortKey(field) + tail);
                EXPECT_TRUE(list_.openKeyedBySelect(data::resultListHead().size(), "b.ID", "ID",
                                                    statement, 1000));
                EXPECT_TRUE(list_.isKeyed());
                EXPECT_EQ(ids(list_), expected);

                EXPECT_FALSE(list_.openKeyedBySelect(data::resultListHead().size(), "b.ID", "ID",
                                                     statement, 5));
                EXPECT_EQ(ids(list_), std::vector<int>(expected.begin(), expected.begin() + 5));
            }
        }
    }
}

TEST_F(QueryKeyedTest, TwoQueriesShareOneKeyListAndGoneRowsCopyNothing) {
    auto keys =
        std::make_shared<const std::vector<std::int32_t>>(std::vector<std::int32_t>{1, 7, 5, 3, 9});
    prepareList(list_, "", "b.ID");
    prepareList(other_, "", "b.ID");
    list_.openKeyed(data::resultListHead().size(), "b.ID", "ID", keys);
    other_.openKeyed(data::resultListHead().size(), "b.ID", "ID", keys);
    EXPECT_EQ(list_.keyList(), keys);
    EXPECT_EQ(other_.keyList(), keys);
    EXPECT_EQ(keys.use_count(), 3);

    catalogue_.executeAsOwner("DELETE FROM books WHERE ID IN (7, 3)");
    EXPECT_EQ(ids(list_), (std::vector<int>{1, 5, 9}));
    EXPECT_EQ(list_.recordCount(), 3);
    EXPECT_EQ(list_.keyList(), keys);
    EXPECT_EQ(*keys, (std::vector<std::int32_t>{1, 7, 5, 3, 9}));
    EXPECT_TRUE(list_.locate("ID", "9"));
    EXPECT_EQ(list_.recNo(), 3);
    // The other query finds the same when it reads its rows.
    EXPECT_EQ(ids(other_), (std::vector<int>{1, 5, 9}));

    // Title 1's review, read after its block was read and the block's
    // transaction ended.
    list_.first();
    EXPECT_EQ(list_.fieldByName("TITLE").asString(), "Die Straße der Bäume");
    EXPECT_EQ(list_.fieldByName("REVIEW").asString().rfind("Äpfel, Öfen", 0), 0u);
}

// The number a counting statement selects, on this connection.
int count(db::Connection& connection, const std::string& statement) {
    db::Query query("Count", &connection);
    query.sql().add(statement);
    query.open();
    return static_cast<int>(query.field(0).asInteger());
}

TEST_F(QueryKeyedTest, RowsAreReadOnAttachmentsTheConnectionsShare) {
    // The row statement's text, found without the counting statement
    // finding itself.
    const std::string keyed =
        "FROM MON$STATEMENTS s JOIN MON$ATTACHMENTS a "
        "ON a.MON$ATTACHMENT_ID = s.MON$ATTACHMENT_ID "
        "WHERE s.MON$SQL_TEXT CONTAINING ('b.ID IN' || ' (?') "
        "AND a.MON$USER = CURRENT_USER";
    const std::string own =
        "SELECT count(*) " + keyed + " AND s.MON$ATTACHMENT_ID = CURRENT_CONNECTION";
    const std::string all = "SELECT count(*) " + keyed;
    const std::string others =
        "SELECT count(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
        "AND MON$SYSTEM_FLAG = 0 AND MON$USER = CURRENT_USER";
    auto keys =
        std::make_shared<const std::vector<std::int32_t>>(std::vector<std::int32_t>{1, 7, 5, 3, 9});
    {
        db::Connection second{"ZConnection2"};
        catalogue_.configure(second);
        db::Query secondList{"ZQuery1", &second};
        prepareList(list_, "", "b.ID");
        prepareList(secondList, "", "b.ID");
        list_.openKeyed(data::resultListHead().size(), "b.ID", "ID", keys);
        secondList.openKeyed(data::resultListHead().size(), "b.ID", "ID", keys);
        EXPECT_EQ(ids(list_), (std::vector<int>{1, 7, 5, 3, 9}));
        EXPECT_EQ(ids(secondList), (std::vector<int>{1, 7, 5, 3, 9}));
        list_.first();
        EXPECT_EQ(list_.fieldByName("REVIEW").asString().rfind("Äpfel, Öfen", 0), 0u);

        // One shared attachment read every block, in turn, and holds the
        // row statement once; the connections' own attachments hold none.
        EXPECT_EQ(count(connection_, own), 0);
        EXPECT_EQ(count(second, own), 0);
        EXPECT_EQ(count(connection_, all), 1);
        EXPECT_EQ(count(connection_, others), 2);  // the second one and the shared one
    }
    // The shared attachment stays while a connection does; then it goes.
    EXPECT_EQ(count(connection_, others), 1);
    connection_.disconnect();
    db::Connection fresh{"ZConnection3"};
    catalogue_.configure(fresh);
    EXPECT_EQ(count(fresh, others), 0);
}

}  // namespace
