// The real program: /healthz and a visitor behind a trusted proxy.
#include <gtest/gtest.h>

#include "db/attachment.h"
#include "tests/app/installed_program.h"
#include "tests/app/listening_ports.h"
#include "tests/app/local_network.h"
#include "tests/support/log_files.h"

namespace {

namespace fs = std::filesystem;
using testsupport::frameworkLogText;
using testsupport::httpRequest;
using testsupport::InstalledProgram;

// The body is everything after the first blank line; an answer without one has no body.
std::string bodyOf(const std::string& answer) {
    std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// Starts an installed copy of the program with port 0 (free ports chosen by the system) and
// loopback trusted as a proxy; the test's own lines follow the [Database] heading.
class RunningProgram {
  public:
    explicit RunningProgram(const std::string& databaseLines)
        : program_(TAMRIX_WINDOW_BUILD,
                   "[Network]\nPort=0\nSSLPort=0\nTrustedProxies=127.0.0.1, ::1\n[Database]\n" +
                       databaseLines) {}

    // start must run before port(): port_ stays 0 until the child reports its listening ports.
    void start() {
        child_ = program_.start({});
        port_ = testsupport::waitForListeningPorts(*child_).http;
        ASSERT_NE(port_, 0) << child_->output() << child_->errors();
    }

    int port() const { return port_; }
    const InstalledProgram& program() const { return program_; }
    // This file exists only once a session has started, which the tests use as proof.
    fs::path sessionLog() const {
        return program_.programFolder() / "Tamrix_WEB_15_window_session.log";
    }

  private:
    int port_ = 0;
    InstalledProgram program_;
    std::unique_ptr<testsupport::ChildProcess> child_;
};

TEST(HealthAddress, AnswersOkWithoutASessionWhileTheDatabaseAnswers) {
    testsupport::TempFolder folder;
    std::string catalogue = (folder / "catalogue.fdb").string();
    db::Attachment::create({catalogue, "", 0, "SYSDBA", ""}).detach();
    RunningProgram server("DBName=" + catalogue + "\n");
    server.start();

    for (const char* method : {"GET", "HEAD"}) {
        std::string answer = httpRequest(server.port(), method, "/healthz");
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
        EXPECT_EQ(answer.find("Set-Cookie"), std::string::npos);
        EXPECT_NE(answer.find("Cache-Control: no-store"), std::string::npos);
        // HEAD gets the same status and headers but no body.
        EXPECT_EQ(bodyOf(answer), std::string(method) == "GET" ? "OK\n" : "");
    }
    EXPECT_FALSE(fs::exists(server.sessionLog())) << "no session was started";
}

TEST(HealthAddress, AnswersUnavailableAndLogsWhyWhenTheDatabaseIsMissing) {
    // A path that cannot exist makes the check fail, so /healthz answers 503 and logs the reason
    // with the path.
    RunningProgram server("DBName=/nonexistent/catalogue.fdb\n");
    server.start();
    std::string answer = httpRequest(server.port(), "GET", "/healthz");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 503")) << answer;
    EXPECT_EQ(bodyOf(answer), "database not reachable\n");
    std::string log = frameworkLogText(server.program().frameworkLog());
    EXPECT_NE(log.find("Health: database not reachable: "), std::string::npos) << log;
    EXPECT_NE(log.find("/nonexistent/catalogue.fdb"), std::string::npos) << log;
}

TEST(TrustedProxySetting, TheSessionLogNamesTheVisitorBehindTheProxy) {
    RunningProgram server("");
    server.start();
    // With two X-Forwarded-For lines the later address counts, as the trusted proxy's own entry is
    // the right-most one.
    std::string answer = httpRequest(server.port(), "GET", "/",
                                     "X-Forwarded-For: 10.9.8.7\r\n"
                                     "X-Forwarded-For: 198.51.100.23\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 300);
    std::string log = frameworkLogText(server.sessionLog());
    EXPECT_NE(log.find("started for 198.51.100.23"), std::string::npos) << log;
}

}  // namespace
