/*
 * Starts the program's windowed and service builds as child processes and checks each way they can
 * start: ending with an error outside systemd, serving HTTP in the foreground until signalled,
 * logging a listener that cannot bind while the rest keeps running, and reporting readiness over a
 * notification socket. Each test builds an InstalledProgram from settings, starts it with
 * arguments and environment, then reads its ports, output, errors and log files before signalling
 * it and checking the exit code and whether a unit file was written.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/un.h>

#include <regex>

#include "tests/app/installed_program.h"
#include "tests/app/listening_ports.h"
#include "tests/app/local_network.h"
#include "tests/support/log_files.h"

namespace {

namespace fs = std::filesystem;
using testsupport::debugLogTexts;
using testsupport::frameworkLogText;
using testsupport::InstalledProgram;

// Builds the settings text with a Network section; tests that pass 0 for both ports read the ports
// actually in use back from the child instead of fixing them.
std::string settingsFor(int port, int sslPort) {
    return "[Network]\nPort=" + std::to_string(port) + "\nSSLPort=" + std::to_string(sslPort) +
           "\n";
}

// INVOCATION_ID alone is no service start: systemd sets it for every unit,
// and shells of a user session inherit it.
TEST(Startup, ServiceBuildWithoutGuiAndWithoutSystemdEnds) {
    // Runs once with an empty INVOCATION_ID and once with a set value, and both runs must end the
    // same way.
    for (const char* invocation : {"", "6a1f0c2d9e8b4f7a"}) {
        SCOPED_TRACE(invocation);
        InstalledProgram program(TAMRIX_SERVICE_BUILD, settingsFor(52498, 52497));
        // With these arguments and no notification socket the child must exit non-zero and name
        // the expected text in its error output.
        auto child = program.start({"-silent", "GUI", "--gui"}, {{"INVOCATION_ID", invocation}});
        EXPECT_NE(child->wait(), 0);
        EXPECT_NE(child->errors().find("Dienstcontroller"), std::string::npos) << child->errors();
        EXPECT_FALSE(fs::exists(program.unitFile()));
        // The settings were read all the same.
        EXPECT_EQ(debugLogTexts(program.debugLog()).at(1), "Port = 52498");
    }
}

// Both ways into the foreground: the windowed build ignores INSTALL, and
// GUI wins over INSTALL in the service-capable build.
TEST(Startup, ForegroundServerServesUntilTerminated) {
    // Pairs a build with the arguments that must still leave it serving in the foreground.
    struct Case {
        const char* build;
        std::vector<std::string> arguments;
    } cases[] = {
        {TAMRIX_WINDOW_BUILD, {"-INSTALL"}},
        {TAMRIX_SERVICE_BUILD, {"-INSTALL", "/gui"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.build);
        InstalledProgram program(c.build, settingsFor(0, 0));
        ASSERT_TRUE(program.addCertificate());
        auto child = program.start(c.arguments);
        // Both ports must be reported as non-zero; on failure the child's output and errors are
        // printed.
        testsupport::ListeningPorts ports = testsupport::waitForListeningPorts(*child);
        ASSERT_NE(ports.http, 0) << child->output() << child->errors();
        ASSERT_NE(ports.https, 0) << child->output() << child->errors();
        int port = ports.http;

        std::string answer = testsupport::httpGet(port, "/");
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 300);
        std::vector<std::string> texts = debugLogTexts(program.debugLog());
        // Entries 3 to 5 must appear in this order: the open-files limit, then the session's
        // creation, then its readiness.
        ASSERT_GE(texts.size(), 6u);
        EXPECT_TRUE(texts[3].starts_with("Open files: limit ")) << texts[3];
        EXPECT_EQ(texts[4], "Create IWServerControllerBaseNewSession");
        EXPECT_EQ(texts[5], "Ready IWServerControllerBaseNewSession");

        // SIGTERM must end the server with exit code 0, print the stop message and no error, and
        // leave no unit file.
        child->signal(SIGTERM);
        EXPECT_EQ(child->wait(), 0);
        EXPECT_NE(child->output().find("Server stopped"), std::string::npos);
        EXPECT_EQ(child->output().find("Error"), std::string::npos) << child->output();
        EXPECT_FALSE(fs::exists(program.unitFile()));
    }
}

TEST(Startup, ListenerThatCannotStartIsLoggedAndTheRestRuns) {
    // Holds a local port so the HTTP listener configured on it cannot start.
    testsupport::LocalListener taken;
    InstalledProgram program(TAMRIX_WINDOW_BUILD, settingsFor(taken.port(), 0));
    auto child = program.start({});
    // The child still prints its port line, and the error appears both on standard output and in
    // the framework log.
    ASSERT_TRUE(child->waitForOutput("HTTP port")) << child->errors();
    EXPECT_NE(child->output().find("Error: "), std::string::npos) << child->output();
    EXPECT_NE(frameworkLogText(program.frameworkLog()).find("Error: "), std::string::npos);

    child->signal(SIGINT);
    EXPECT_EQ(child->wait(), 0);
}

// A datagram socket standing in for systemd's notification socket.
class NotifySocket {
  public:
    // Binds a datagram socket at the given path; at most size minus one bytes are copied, so the
    // zeroed last byte of sun_path ends the path.
    explicit NotifySocket(fs::path path) : path_(std::move(path)) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.native().copy(address.sun_path, sizeof address.sun_path - 1);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~NotifySocket() { ::close(fd_); }
    const fs::path& path() const { return path_; }

    // The next message, or empty when none came within the limit.
    std::string receive() {
        pollfd ready{fd_, POLLIN, 0};
        // Waits up to 40000 ms; a timeout (0) or an error (-1) gives the empty string.
        if (::poll(&ready, 1, 40000) != 1) return {};
        char buffer[512];
        // Reads one datagram, cut to 512 bytes.
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, n) : std::string();
    }

  private:
    fs::path path_;
    int fd_;
};

TEST(Startup, StartedBySystemdRunsAsTheService) {
    InstalledProgram program(TAMRIX_SERVICE_BUILD, settingsFor(0, 0));
    NotifySocket notify(program.root() / "notify");
    // No arguments, only NOTIFY_SOCKET set, so the service build runs as the service.
    auto child = program.start({}, {{"NOTIFY_SOCKET", notify.path().string()}});

    // The service names its ports in its status line.
    std::string ready = notify.receive();
    EXPECT_NE(ready.find("READY=1"), std::string::npos) << ready;
    std::smatch status;
    // Captures the HTTP port, so a status of "STATUS=HTTP port 40123, HTTPS port 40124" yields
    // 40123 for the request below.
    ASSERT_TRUE(
        std::regex_search(ready, status, std::regex(R"(STATUS=HTTP port (\d+), HTTPS port \d+)")))
        << ready;
    EXPECT_TRUE(testsupport::httpGet(std::stoi(status[1].str()), "/").starts_with("HTTP/1.1 200"));
    child->signal(SIGTERM);
    // After SIGTERM the next datagram must carry STOPPING=1.
    EXPECT_NE(notify.receive().find("STOPPING=1"), std::string::npos);
    EXPECT_EQ(child->wait(), 0);
    EXPECT_EQ(child->output(), "");  // no window, no log list
}

}  // namespace
