// The connection with its events, opened by itself or by a query, on both
// engines; and the reconnect after the server dropped the attachment.
#include <gtest/gtest.h>

#include "data/statements.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/query.h"
#include "tests/db/test_catalogue.h"

namespace {

using dbtest::Engine;
using dbtest::TestCatalogue;
using Lines = std::vector<std::string>;

// Each event adds its name to log in the order raised; log is captured by reference and must
// outlive the connection's events.
void recordEvents(db::Connection& connection, Lines& log) {
    connection.setBeforeConnect([&] { log.push_back("BeforeConnect"); });
    connection.setAfterConnect([&] { log.push_back("AfterConnect"); });
    connection.setBeforeDisconnect([&] { log.push_back("BeforeDisconnect"); });
}

// Asks the server for the current attachment id; on a closed connection the query connects first
// and so raises the connect events.
std::int64_t attachmentId(db::Connection& connection) {
    db::Query query("qryAttachment", &connection);
    query.sql().add("select current_connection as id from rdb$database");
    query.open();
    return query.fieldByName("ID").asLargeInt();
}

class ConnectionTest : public dbtest::EngineTest {
  protected:
    // Events are recorded from the start of every test, on both engines.
    void SetUp() override {
        EngineTest::SetUp();
        recordEvents(connection_, log_);
    }

    Lines log_;
};

TEST_P(ConnectionTest, ConnectAndCloseRaiseEachEventOnce) {
    connection_.connect();
    // A second connect or disconnect does nothing, so each event appears exactly once.
    connection_.connect();
    EXPECT_TRUE(connection_.connected());
    connection_.disconnect();
    connection_.disconnect();
    EXPECT_FALSE(connection_.connected());
    EXPECT_EQ(log_, (Lines{"BeforeConnect", "AfterConnect", "BeforeDisconnect"}));
}

TEST_P(ConnectionTest, QueryOnClosedConnectionConnectsItFirst) {
    db::Query settings("qrySettings", &connection_);
    settings.sql().add(std::string(data::kSettingsStatement));
    // Opening the query connects the closed connection first.
    settings.open();
    EXPECT_EQ(log_, (Lines{"BeforeConnect", "AfterConnect"}));
    // Field names are found regardless of case: "FT1Name" and "ft3name".
    EXPECT_EQ(settings.fieldByName("FT1Name").asString(), "Standort");
    EXPECT_EQ(settings.fieldByName("ft3name").asString(), "Bemerkung");

    connection_.disconnect();
    EXPECT_FALSE(settings.isOpen()) << "closing the connection closes its queries";
    db::Query update("ZQuery2", &connection_);
    update.sql().add("update books set reserved_readerid = 2 where id = 5");
    // Executing on the closed connection connects it again.
    update.execute();
    EXPECT_EQ(update.rowsAffected(), 1u);
    EXPECT_EQ(log_, (Lines{"BeforeConnect", "AfterConnect", "BeforeDisconnect", "BeforeConnect",
                           "AfterConnect"}));
}

// The database owner ends our attachment, as an administrator would; the next query finds the
// connection gone and opens it again.
TEST_P(ConnectionTest, DroppedAttachmentIsOpenedAgainByTheNextQuery) {
    db::Query result("ZQuery1", &connection_);
    result.sql().add("select id from books order by id");
    result.open();
    std::int64_t first = attachmentId(connection_);

    // A second connection as the database owner deletes our row in mon$attachments, which ends
    // that attachment.
    db::Connection admin("admin");
    catalogue_->configureOwner(admin);
    db::Query kill("kill", &admin);
    kill.sql().add("delete from mon$attachments where mon$attachment_id = :Id");
    kill.paramByName("Id").setAsInteger(first);
    kill.execute();

    // Cleared so that only the events of the reconnect are compared.
    log_.clear();
    std::int64_t second = attachmentId(connection_);
    EXPECT_NE(second, first);
    EXPECT_EQ(log_, (Lines{"BeforeConnect", "AfterConnect"}));
    EXPECT_FALSE(result.isOpen()) << "a result of the lost attachment is closed";
    // The closed result does not follow its connection; moving on in it throws.
    EXPECT_THROW(result.next(), db::DatabaseError);

    // Writing works as well after a drop.
    kill.paramByName("Id").setAsInteger(second);
    // The second kill ends the new attachment as well, so the update must reconnect once more.
    kill.execute();
    db::Query update("ZQuery2", &connection_);
    update.sql().add("update books set reserved_readerid = null where id = 5");
    update.execute();
    EXPECT_EQ(update.rowsAffected(), 1u);
}

// Each test of the fixture runs on both engines; the name function gives the readable suffix.
INSTANTIATE_TEST_SUITE_P(Engines, ConnectionTest, testing::Values(Engine::Embedded, Engine::Server),
                         [](const testing::TestParamInfo<Engine>& info) {
                             return info.param == Engine::Server ? "Server" : "Embedded";
                         });

TEST(ConnectionFailureTest, MissingDatabaseLeavesTheConnectionClosed) {
    testsupport::TempFolder folder;
    db::Connection connection("ZConnection1");
    connection.setDatabase((folder / "missing.fdb").string());
    connection.setUser("TAMRIX");
    Lines log;
    recordEvents(connection, log);

    try {
        // The failed connect raises BeforeConnect but not AfterConnect, and leaves the connection
        // closed.
        connection.connect();
        FAIL() << "connected to a missing database";
    } catch (const db::FirebirdError& e) {
        EXPECT_NE(e.code(), 0);
        // The message names the missing file.
        EXPECT_NE(std::string(e.what()).find("missing.fdb"), std::string::npos) << e.what();
        EXPECT_STREQ(e.className(), "EFirebirdError");
    }
    EXPECT_FALSE(connection.connected());
    EXPECT_EQ(log, (Lines{"BeforeConnect"}));

    db::Query query("qrySettings", &connection);
    query.sql().add(std::string(data::kSettingsStatement));
    // A query cannot open through a connection that fails to connect.
    EXPECT_THROW(query.open(), db::FirebirdError);
    EXPECT_FALSE(query.isOpen());
}

TEST(ConnectionFailureTest, EmptyDatabaseNameFailsOnConnect) {
    db::Connection connection;
    // With no database set, connect throws the same error type.
    EXPECT_THROW(connection.connect(), db::FirebirdError);
    EXPECT_FALSE(connection.connected());
}

TEST(TwoConnectionsTest, AreIndependent) {
    TestCatalogue catalogue;
    db::Connection first("first"), second("second");
    catalogue.configure(first);
    catalogue.configure(second);
    db::Query onFirst("q1", &first), onSecond("q2", &second);
    for (db::Query* query : {&onFirst, &onSecond}) {
        query->sql().add("select id from books order by id");
        query->open();
    }
    // Each connection holds its own attachment.
    EXPECT_NE(attachmentId(first), attachmentId(second));

    // The first query is moved to its end before its connection closes.
    onFirst.last();
    first.disconnect();
    EXPECT_FALSE(onFirst.isOpen());
    ASSERT_TRUE(onSecond.isOpen());
    // Closing the first connection leaves the second query where it was: from its first row, next
    // reaches id 2.
    onSecond.next();
    EXPECT_EQ(onSecond.fieldByName("ID").asInteger(), 2);
    EXPECT_EQ(onSecond.recordCount(), 95);
}

// Pages are freed after the user session that owns the connection: their
// queries must survive it.
TEST(ConnectionLifetimeTest, QueriesOutliveTheirConnection) {
    TestCatalogue catalogue;
    db::Query query("ZQuery1");
    {
        // The connection ends with this scope; the query must be detached from it, not left
        // pointing at it.
        db::Connection connection;
        catalogue.configure(connection);
        query.setConnection(&connection);
        query.sql().add("select id from books");
        query.open();
    }
    // The query is closed and has no connection, and opening it again throws an error naming the
    // query.
    EXPECT_FALSE(query.isOpen());
    EXPECT_EQ(query.connection(), nullptr);
    try {
        query.open();
        FAIL() << "opened without a connection";
    } catch (const db::DatabaseError& e) {
        EXPECT_STREQ(e.what(), "ZQuery1: Keine Datenbankverbindung zugewiesen");
    }
}

}  // namespace
