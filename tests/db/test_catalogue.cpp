/*
 * Gives each test its own Firebird catalogue database in a temporary folder and the settings to
 * reach it as the web account or as the owner. The constructor creates the file as the owner,
 * builds the schema, inserts the fixture rows in one committed transaction, resets the generators
 * and detaches, so no attachment stays open. Tests then attach again through webAccount, configure
 * or executeAsOwner. EngineTest makes one catalogue per engine parameter and skips server runs
 * before anything is created when nothing answers on port 3050.
 */
#include "tests/db/test_catalogue.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "common/md5_hex.h"
#include "data/schema.h"
#include "db/statement.h"
#include "server/server_controller.h"

namespace dbtest {

using namespace std::chrono;

// An unset or empty TAMRIX_DB_PASSWORD both fall back to the controller's standard password.
std::string webPassword() {
    const char* configured = std::getenv("TAMRIX_DB_PASSWORD");
    return configured && *configured ? configured
                                     : server::TIWServerController::StandardDatabasePassword;
}

bool TestCatalogue::serverReachable() {
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(3050);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool reachable = connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(sock);
    return reachable;
}

// folder_ is declared before path_, so the temporary folder exists by the time path_ is built from
// it in the body.
TestCatalogue::TestCatalogue(Engine engine) : engine_(engine) {
    // The server (user firebird) creates and opens the file in this folder.
    std::filesystem::permissions(folder_.path(), std::filesystem::perms::all);
    path_ = (folder_ / "catalogue.fdb").string();
    // Created through owner(): embedded as SYSDBA with no password, server as TAMRIX through
    // localhost.
    db::Attachment attachment = db::Attachment::create(owner(), {4096 * 4, false});
    data::createSchema(attachment);
    fill(attachment);
    // Runs after fill because fill inserts explicit ids; resetting lets later inserts continue
    // after them, e.g. the next reader gets id 3.
    data::resetGenerators(attachment);
    attachment.detach();
}

// An empty host name, as in the embedded case, means the file is opened in this process rather
// than through a server.
db::AttachParams TestCatalogue::owner() const {
    if (engine_ == Engine::Server) return webAccount();
    return {path_, "", 0, "SYSDBA", ""};
}

db::AttachParams TestCatalogue::webAccount() const {
    return {path_, engine_ == Engine::Server ? "localhost" : "", 0, "TAMRIX", webPassword()};
}

void TestCatalogue::configure(db::Connection& connection) const {
    apply(webAccount(), connection);
}

void TestCatalogue::configureOwner(db::Connection& connection) const {
    apply(owner(), connection);
}

// Copies only database, host, user and password; the remaining field of AttachParams is not set on
// the connection.
void TestCatalogue::apply(const db::AttachParams& params, db::Connection& connection) {
    connection.setDatabase(params.database);
    connection.setHostName(params.hostName);
    connection.setUser(params.user);
    connection.setPassword(params.password);
}

// Each call opens its own attachment and read-write transaction and commits, so the change is
// visible to attachments opened afterwards.
void TestCatalogue::executeAsOwner(std::string_view sql, const std::vector<db::Value>& params) {
    db::Attachment attachment = db::Attachment::attach(owner());
    db::Transaction transaction = attachment.startTransaction(db::TransactionMode::ReadWrite);
    db::Statement::prepare(attachment, transaction, sql).execute(transaction, params);
    transaction.commit();
    attachment.detach();
}

namespace {

// 1000 bytes cycling through every value 0 to 255, zero bytes included; tests compare its size and
// contents after a round trip.
std::string binaryPicture() {
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i % 256);
    return bytes;
}

}  // namespace

// All fixture rows go into one transaction committed at the end; run prepares each statement anew.
void TestCatalogue::fill(db::Attachment& attachment) {
    db::Transaction transaction = attachment.startTransaction(db::TransactionMode::ReadWrite);
    auto run = [&](std::string_view sql, const std::vector<db::Value>& values = {}) {
        db::Statement::prepare(attachment, transaction, sql).execute(transaction, values);
    };
    run("INSERT INTO MediaTypes (ID, KEYNAME, DESCRIPTION) VALUES (1, 'B', 'Buch')");
    run("INSERT INTO MediaTypes (ID, KEYNAME, DESCRIPTION) VALUES (2, 'CD', 'Hörbuch auf CD')");
    run("INSERT INTO Authors (ID, LASTNAME, FIRSTNAME) VALUES (1, 'Müller', 'Jürgen')");
    run("INSERT INTO Authors (ID, LASTNAME, FIRSTNAME) VALUES (2, 'Weiß', 'Käthe')");
    run("INSERT INTO publishers (ID, NAME, CITY) VALUES (1, 'Verlag am Fluss', 'Köln')");
    run("INSERT INTO settings (ID, FT1NAME, FT2NAME, FT3NAME, RES_TIME) "
        "VALUES (1, 'Standort', 'Signatur', 'Bemerkung', 14)");
    run("INSERT INTO readers (ID, LASTNAME, FIRSTNAME, USERNAME, PASSWORD, PICTURE, CREATEDATE, "
        "B_MAXTITLES, CITY) VALUES (1, 'Schäfer', 'Anna', 'anna', ?, ?, ?, 5, 'Düsseldorf')",
        {common::MD5Hex("anna123"), db::Bytes{binaryPicture()}, year{2020} / 1 / 15});
    // Reader 2 has no picture, creation date or city, so those columns stay null.
    run("INSERT INTO readers (ID, LASTNAME, FIRSTNAME, USERNAME, PASSWORD) "
        "VALUES (2, 'Groß', 'Bernd', 'bernd', ?)",
        {common::MD5Hex("bernd123")});

    std::string review;
    // 2000 copies of a 38-character sentence: 76,000 characters, 86,000 bytes in UTF-8 because of
    // its five umlauts per copy.
    for (int i = 0; i < 2000; ++i) review += "Äpfel, Öfen und Grüße aus der Straße. ";
    // 9007199254740993 is 2^53 + 1, which no double holds exactly, so it shows whether the integer
    // survives without passing through floating point.
    run("INSERT INTO books (ID, TITLE, AUTHORID, READERID, MEDIATYPE, PUBLISHERID, "
        "PUBLISHINGDATE, ANTOLIN_ID, PRICE, REVIEW, IMAGE, DATE_OUT, ISBN, BARCODE, FREETEXT1, "
        "HYPERLINK, IMAGEID) VALUES (1, ?, 1, 1, 1, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
        {std::string("Die Straße der Bäume"), year{2019} / 5 / 1, std::int64_t{9007199254740993},
         12.5, review, db::Bytes{binaryPicture()}, year{2024} / 3 / 24,
         std::string("9783161484100"), std::string("T000001"), std::string("Regal 4"),
         std::string("www.example.org")});
    // Title 2 sets only id and title, leaving every link and other column null.
    run("INSERT INTO books (ID, TITLE) VALUES (2, 'Ohne Verbindungen')");

    // One prepared statement is executed 93 times with new parameters.
    db::Statement insert = db::Statement::prepare(
        attachment, transaction,
        "INSERT INTO books (ID, TITLE, BARCODE, AUTHORID) VALUES (?, ?, ?, ?)");
    // For id 7 this gives "Titel 007", "T000007" and author 7 % 2 + 1 = 2; even ids get author 1.
    for (int id = 3; id <= 95; ++id) {
        char title[32], barcode[32];
        std::snprintf(title, sizeof title, "Titel %03d", id);
        std::snprintf(barcode, sizeof barcode, "T%06d", id);
        insert.execute(transaction, {std::int64_t{id}, std::string(title), std::string(barcode),
                                     std::int64_t{id % 2 + 1}});
    }
    transaction.commit();
}

void EngineTest::SetUp() {
    // GTEST_SKIP returns from SetUp, so no catalogue or connection settings are made for a skipped
    // run.
    if (GetParam() == Engine::Server && !TestCatalogue::serverReachable())
        GTEST_SKIP() << "no Firebird server on localhost:3050 (scripts/firebird-server start)";
    catalogue_ = std::make_unique<TestCatalogue>(GetParam());
    catalogue_->configure(connection_);
}

// Supplies the suffix of each parameterised test name.
std::string engineName(const testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Server ? "Server" : "Embedded";
}

}  // namespace dbtest
