// The user session's connection: set up from the controller's settings,
// opened with its log lines, closed when the session goes.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/statements.h"
#include "db/errors.h"
#include "server/server_controller.h"
#include "server/user_session.h"
#include "tests/db/test_catalogue.h"
#include "tests/support/log_files.h"
#include "web/page/session.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// start writes a settings file with CRLF lines into the data folder before the controller is built
// over the data and program folders; the controller's message callback does nothing.
class UserSessionConnectionTest : public testing::Test {
  protected:
    void start(const std::string& dbName) {
        fs::create_directory(root_ / "data");
        fs::create_directory(root_ / "program");
        testsupport::writeFile(
            root_ / "data" / "Tamrix_WEB_settings.ini",
            "[Database]\r\nDBName=" + dbName + "\r\nUser=TAMRIX\r\nPassword=Geheim#77\r\n");
        controller_ = std::make_unique<server::TIWServerController>(
            server::ControllerFolders{root_ / "data", root_ / "program"},
            [](const std::string&) {});
    }

    // The debug log's lines from the first connection line on.
    Lines connectionLines() {
        Lines all = testsupport::debugLogTexts(root_ / "data" / "Tamrix_SQL_WEB_log.txt");
        auto first = std::find_if(all.begin(), all.end(), [](const std::string& line) {
            // rfind with position 0 tests for a prefix; when no line matches, the result is empty.
            return line.rfind("Verbinde zur Datenbank", 0) == 0;
        });
        return Lines(first, all.end());
    }

    dbtest::TestCatalogue catalogue_;
    testsupport::TempFolder root_;
    std::unique_ptr<server::TIWServerController> controller_;
    web::Session session_{"0123456789abcdef0123456789abcdef"};
};

TEST_F(UserSessionConnectionTest, OpensWithItsLogLinesAndClosesWhenFreed) {
    std::string path = catalogue_.webAccount().database;
    start(path);
    // Building the session does not connect yet.
    auto userSession = std::make_unique<server::TIWUserSession>(session_, *controller_);
    EXPECT_FALSE(userSession->ZConnection1.connected());
    EXPECT_EQ(userSession->qrySettings.sql().text(), data::kSettingsStatement);

    userSession->configureConnection();
    EXPECT_EQ(userSession->ZConnection1.database(), path);
    EXPECT_EQ(userSession->ZConnection1.user(), "TAMRIX");
    userSession->openConnection();
    EXPECT_TRUE(userSession->ZConnection1.connected());

    userSession->qrySettings.close();
    userSession->qrySettings.open();
    EXPECT_EQ(userSession->qrySettings.fieldByName("FT2Name").asString(), "Signatur");
    userSession->qrySettings.close();
    // Destroying the session disconnects, which writes the BeforeDisconnect line.
    userSession.reset();

    // Host stays empty because the settings name only a local file path.
    EXPECT_EQ(connectionLines(), (Lines{"Verbinde zur Datenbank: - DataBase: " + path +
                                            " - DBName: " + path + " - Host: ",
                                        "ZConnection1BeforeConnect", "ZConnection1AfterConnect",
                                        "ZConnection1BeforeDisconnect"}));
    std::string log = testsupport::readFile(root_ / "data" / "Tamrix_SQL_WEB_log.txt");
    EXPECT_EQ(log.find("Geheim#77"), std::string::npos) << "the password is never logged";
}

TEST_F(UserSessionConnectionTest, UnreachableDatabaseFailsAndTheNextQueryTriesAgain) {
    std::string missing = (root_ / "missing.fdb").string();
    start(missing);
    auto userSession = std::make_unique<server::TIWUserSession>(session_, *controller_);
    userSession->configureConnection();
    EXPECT_THROW(userSession->openConnection(), db::FirebirdError);
    EXPECT_FALSE(userSession->ZConnection1.connected());
    // The query tries to connect again when opened, so a second BeforeConnect follows; with no
    // success there is no AfterConnect and no BeforeDisconnect.
    EXPECT_THROW(userSession->qrySettings.open(), db::FirebirdError);
    userSession.reset();

    EXPECT_EQ(connectionLines(), (Lines{"Verbinde zur Datenbank: - DataBase: " + missing +
                                            " - DBName: " + missing + " - Host: ",
                                        "ZConnection1BeforeConnect", "ZConnection1BeforeConnect"}));
}

}  // namespace
