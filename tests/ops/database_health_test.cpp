/*
 * Tests DatabaseHealth and app::checkDatabase. DatabaseHealth takes a check callback, which fills
 * an error string, and a report callback for a change of state or a first answer that fails, plus
 * a reuse interval. The tests pass explicit time points from the clock's zero point to decide when
 * an answer is reused. Promises hold a check inside its callback while another thread probes, to
 * show that probes never wait. The DatabaseCheck fixture writes a settings file into a temp
 * folder, builds a TIWServerController from it, and checks an embedded database file and, when a
 * server listens locally, the same file through the server.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "app/health_check.h"
#include "db/attachment.h"
#include "server/server_controller.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using app::DatabaseHealth;
using namespace std::chrono_literals;

// One call of the report callback, kept in order of arrival.
struct Report {
    bool reachable;
    std::string error;
};

TEST(DatabaseHealth, ReusesAnAnswerForTheIntervalAndReportsChanges) {
    // Each check takes the next answer; at() throws once a fifth check is made.
    std::vector<bool> answers = {true, false, false, true};
    std::size_t checks = 0;
    std::vector<Report> reports;
    DatabaseHealth health(
        [&](std::string* error) {
            *error = "connection refused";
            return answers.at(checks++);
        },
        [&](bool reachable, const std::string& error) {
            reports.push_back({reachable, error});
        },
        2s);

    // Only differences from this zero point matter to the interval.
    DatabaseHealth::Clock::time_point start{};
    EXPECT_TRUE(health.reachable(start));
    EXPECT_TRUE(health.reachable(start + 1999ms));  // reused
    EXPECT_EQ(checks, 1u);
    // At exactly 2s the interval is over: the second check answers false and reports down. At 4s,
    // false again with no report. At 6s, true and a report of up. That makes four checks in all.
    EXPECT_FALSE(health.reachable(start + 2s));
    EXPECT_FALSE(health.reachable(start + 4s));
    EXPECT_TRUE(health.reachable(start + 6s));
    EXPECT_EQ(checks, 4u);

    ASSERT_EQ(reports.size(), 2u);  // down, then up again; no report for the first good answer
    EXPECT_FALSE(reports[0].reachable);
    EXPECT_EQ(reports[0].error, "connection refused");
    EXPECT_TRUE(reports[1].reachable);
}

TEST(DatabaseHealth, FirstAnswerThatFailsIsReportedAndAThrowingCheckCountsAsDown) {
    std::vector<Report> reports;
    // The check throws instead of returning; the exception's message becomes the reported error.
    DatabaseHealth health([](std::string*) -> bool { throw std::runtime_error("no client"); },
                          [&](bool reachable, const std::string& error) {
                              reports.push_back({reachable, error});
                          });
    EXPECT_FALSE(health.reachable());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].error, "no client");
}

// Probes that come while a check hangs (a database host that does not
// answer) get the last answer at once instead of waiting for it.
TEST(DatabaseHealth, ProbesDuringACheckDoNotWaitForIt) {
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> checks{0};
    DatabaseHealth health(
        [&](std::string*) {
            // Only the second check (checks was 1) blocks; the first, at start, returns at once.
            if (checks++ == 1) {
                entered.set_value();
                released.wait();
            }
            return true;
        },
        nullptr, 1s);

    DatabaseHealth::Clock::time_point start{};
    EXPECT_TRUE(health.reachable(start));
    // 5s is past the 1s interval, so this probe starts the second check on another thread and
    // hangs in it.
    auto slow = std::async(std::launch::async, [&] { return health.reachable(start + 5s); });
    // After this wait, the slow check is surely inside the callback before the next probe.
    entered.get_future().wait();
    EXPECT_TRUE(health.reachable(start + 5s));  // the last answer, not a second check
    EXPECT_EQ(checks, 2);
    release.set_value();
    // The release must come before get(); otherwise the future would wait for the blocked check
    // forever.
    EXPECT_TRUE(slow.get());
}

TEST(DatabaseHealth, NothingKnownYetWhileTheFirstCheckRunsCountsAsDown) {
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    DatabaseHealth health(
        [&](std::string*) {
            entered.set_value();
            released.wait();
            return true;
        },
        nullptr);
    auto first = std::async(std::launch::async, [&] { return health.reachable(); });
    entered.get_future().wait();
    // No answer has been stored yet, so this probe reports down instead of waiting.
    EXPECT_FALSE(health.reachable());
    release.set_value();
    EXPECT_TRUE(first.get());
}

// A plain TCP connect to loopback port 3050, the port the skip message names for the server.
bool firebirdServerListening() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(3050);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool listening = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return listening;
}

// A controller whose settings name a database in a temp folder.
class DatabaseCheck : public ::testing::Test {
  protected:
    DatabaseCheck() {
        // The Firebird server (user firebird) creates its file here too.
        fs::permissions(folder_.path(), fs::perms::all);
        fs::create_directory(folder_ / "data");
        fs::create_directory(folder_ / "program");
    }

    // The given text becomes the whole settings file; any error the controller reports while
    // reading fails the test.
    std::unique_ptr<server::TIWServerController> controller(const std::string& database) {
        testsupport::writeFile(folder_ / "data" / "Tamrix_WEB_settings.ini", database);
        return std::make_unique<server::TIWServerController>(
            server::ControllerFolders{folder_ / "data", folder_ / "program"},
            [](const std::string& message) { ADD_FAILURE() << message; });
    }

    std::string file() const { return (folder_ / "catalogue.fdb").string(); }

    testsupport::TempFolder folder_;
};

TEST_F(DatabaseCheck, EmbeddedDatabaseAnswersAndAMissingFileDoesNot) {
    // Creating and then detaching leaves the file on disk with no attachment held, so
    // checkDatabase opens its own.
    db::Attachment::create({file(), "", 0, "SYSDBA", ""}).detach();
    std::string error;
    EXPECT_TRUE(app::checkDatabase(*controller("[Database]\nDBName=" + file() + "\n"), &error))
        << error;
    EXPECT_FALSE(
        app::checkDatabase(*controller("[Database]\nDBName=" + file() + ".gone\n"), &error));
    // The error text must name the missing path.
    EXPECT_NE(error.find("catalogue.fdb.gone"), std::string::npos) << error;
}

TEST_F(DatabaseCheck, ThroughTheServerTheAccountIsChecked) {
    if (!firebirdServerListening())
        GTEST_SKIP() << "no Firebird server on localhost:3050 (scripts/firebird-server start)";
    std::string settings = "[Database]\nHostName=localhost\nDBName=" + file() + "\n";
    // The web account with its default password may create databases.
    auto web = controller(settings);
    // The file is created through the server with the user and password the controller read from
    // the settings.
    db::Attachment::create({file(), "localhost", 0, web->DBUser(), web->DBPassword()}).detach();

    std::string error;
    EXPECT_TRUE(app::checkDatabase(*web, &error)) << error;
    // The added Password line overrides the account's password, so the login fails.
    EXPECT_FALSE(app::checkDatabase(*controller(settings + "Password=wrong\n"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("wrong"), std::string::npos) << "the password is never shown";
}

}  // namespace
