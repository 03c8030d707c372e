// Public addresses on a server of their own workers: while the one public
// worker is busy and its queue full, the next public request is turned
// away at once with 503 and Retry-After, and the pages still answer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "common/utf16_log_file.h"
#include "tests/support/temp_folder.h"
#include "tests/web/recording_events.h"
#include "tests/web/test_pages.h"
#include "web/page/server.h"

namespace webtest {
namespace {

// A connection to the server that sent one GET; read() gives the whole
// answer (the server closes after it).
class Request {
  public:
    // On a failed connect or send the constructor just returns, and read() then yields an empty
    // string.
    Request(int port, const std::string& target) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The 10-second receive timeout keeps read() from hanging when the server never answers.
        timeval timeout{10, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
        std::string request =
            "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (::send(fd_, request.data(), request.size(), 0) < 0) return;
    }
    ~Request() { ::close(fd_); }
    std::string read() {
        std::string all;
        char chunk[4096];
        // Reads until the server closes the connection (recv returns 0), or until an error or the
        // timeout ends the loop.
        for (ssize_t n; (n = ::recv(fd_, chunk, sizeof chunk, 0)) > 0;)
            all.append(chunk, static_cast<std::size_t>(n));
        return all;
    }

  private:
    int fd_ = -1;
};

TEST(PublicRoute, ABusyPublicWorkerTurnsTheNextAwayAndLeavesThePagesAnswering) {
    testsupport::TempFolder folder;
    common::Utf16LogFile frameworkLog{folder / "framework.log"};
    common::Utf16LogFile sessionLog{folder / "session.log"};
    RecordingEvents events;
    web::ServerSettings settings;
    settings.bindAddress = "127.0.0.1";
    settings.httpsEnabled = false;
    // One public worker and a queue of one mean the first request occupies the worker, the second
    // waits in the queue, and the third is refused.
    settings.publicWorkerThreads = 1;
    settings.publicQueueLimit = 1;
    web::Server server(
        settings, events,
        [](web::Session& session) { return std::make_unique<TestMainForm>(session); }, frameworkLog,
        sessionLog);

    std::atomic<int> entered{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Each call counts itself and then blocks until release.set_value(), which keeps the worker
    // busy for as long as the test needs.
    server.addPublicRoute("/offen/", [&](const web::HttpRequest&) {
        ++entered;
        released.wait();
        return web::plainResponse(200, "offen");
    });
    // start() reports problems as a non-empty result, so an empty result means the server is
    // listening.
    ASSERT_TRUE(server.start().empty());
    int port = server.httpPort();

    Request first(port, "/offen/1");
    // Polls for up to 5 seconds (500 × 10 ms) until the first request has entered the handler.
    for (int i = 0; i < 500 && entered == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(entered, 1);
    Request queued(port, "/offen/2");
    // The pause gives the server time to queue the second request before the third arrives; with
    // less time the third could be queued in its place.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string refused = Request(port, "/offen/3").read();
    EXPECT_EQ(refused.substr(0, 12), "HTTP/1.1 503") << refused;
    EXPECT_NE(refused.find("Retry-After: "), std::string::npos) << refused;

    // The page route is served outside the busy public worker, so it still answers 200.
    std::string page = Request(port, "/").read();
    EXPECT_EQ(page.substr(0, 12), "HTTP/1.1 200") << "pages answer while the public worker waits";

    // Releasing the handler lets both waiting requests finish, and entered reaching 2 shows that
    // the queued one ran too.
    release.set_value();
    EXPECT_EQ(first.read().substr(0, 12), "HTTP/1.1 200");
    EXPECT_EQ(queued.read().substr(0, 12), "HTTP/1.1 200");
    EXPECT_EQ(entered, 2);
    server.stop();
}

}  // namespace
}  // namespace webtest
