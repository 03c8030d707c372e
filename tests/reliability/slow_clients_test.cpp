// Idle and trickling clients against the real program: 200 connections that
// never send a byte and one that sends a byte every two seconds do not keep
// a visitor's click from being answered; connections from many addresses
// that trickle request heads are closed once [Network] RequestHeadTimeout
// has passed, and the health address answers throughout.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "tests/reliability/http_visitor.h"
#include "tests/reliability/product_instance.h"
#include "tests/reliability/sanitizer_build.h"
#include "tests/support/temp_folder.h"

namespace reliability {
namespace {

// A connection to 127.0.0.1 that is open as long as the object lives.
class OpenConnection {
  public:
    explicit OpenConnection(int port) : fd_(connectLoopback(port, 0)) {}
    ~OpenConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool connected() const { return fd_ >= 0; }
    bool send(char byte) { return ::send(fd_, &byte, 1, MSG_NOSIGNAL) == 1; }
    // True while the server has not closed it (nothing to read yet).
    bool stillOpen() const {
        char byte;
        return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN;
    }

  private:
    int fd_;
};

TEST(SlowClients, IdleAndTricklingConnectionsDoNotHoldUpAClick) {
    ProductInstance product;
    ASSERT_TRUE(product.serving()) << product.output();
    int port = product.port();

    std::vector<std::unique_ptr<OpenConnection>> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<OpenConnection>(port));
        ASSERT_TRUE(idle.back()->connected()) << "connection " << i;
    }

    // One byte of a request every two seconds, until the visitor is done.
    OpenConnection trickling(port);
    std::atomic<bool> visitorDone{false};
    std::atomic<int> bytesSent{0};
    std::thread trickle([&] {
        const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: yes\r\n\r\n";
        for (char byte : request) {
            if (!trickling.send(byte)) return;
            ++bytesSent;
            for (int slice = 0; slice < 20 && !visitorDone; ++slice)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (visitorDone) return;
        }
    });
    while (bytesSent == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    HttpVisitor visitor(port);
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(visitor.loadPage().status, 200);
    EXPECT_EQ(visitor.click("btnFilter", {{"edFilter", "a"}}).status, 303);
    auto answered = std::chrono::steady_clock::now();
    visitorDone = true;
    trickle.join();

    EXPECT_NE(visitor.html().find("tx-cur"), std::string::npos) << "the search found titles";
    int stillOpen = 0;
    for (const auto& connection : idle) stillOpen += connection->stillOpen();
    EXPECT_TRUE(trickling.stillOpen()) << "the slow request was still under way";
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(answered - started).count();
    RecordProperty("page_and_click_ms", static_cast<int>(ms));
    std::printf(
        "page and click answered in %lld ms beside %d idle connections and one sending "
        "a byte every 2 s (%d bytes sent)\n",
        static_cast<long long>(ms), stillOpen, bytesSent.load());
    EXPECT_TRUE(product.running());
}

std::size_t openDescriptors(pid_t pid) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        ++n;
    return n;
}

TEST(SlowClients, TricklingHeadsFromManyAddressesAreClosedAndHealthAnswers) {
    ProductInstance product({"RequestHeadTimeout=2\r\n"});
    ASSERT_TRUE(product.serving()) << product.output();
    int port = product.port();
    EXPECT_NE(testsupport::readFile(product.debugLog()).find("Open files: limit"),
              std::string::npos)
        << "the start says what the open-files limit is";
    std::size_t descriptorsBefore = openDescriptors(product.pid());

    // 26 addresses with 40 connections each, every one sending a request
    // head a byte a second and never finishing it.
    std::vector<int> slow;
    for (int a = 0; a < 26; ++a)
        for (int c = 0; c < 40; ++c)
            slow.push_back(connectLoopbackFrom("127.0.1." + std::to_string(a + 1), port));
    std::atomic<bool> done{false};
    std::atomic<int> stillSending{0};
    std::thread trickle([&] {
        const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: yes";
        for (std::size_t i = 0; !done; ++i) {
            int sending = 0;
            for (int& fd : slow) {
                if (fd < 0) continue;
                char byte = head[i % head.size()];
                if (::send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1 || errno == EAGAIN) {
                    ++sending;
                } else {
                    ::close(fd);
                    fd = -1;
                }
            }
            stillSending = sending;
            for (int slice = 0; slice < 10 && !done; ++slice)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    int healthy = 0;
    for (int probe = 0; probe < 40; ++probe) {
        healthy += sendRaw(port,
                           "GET /healthz HTTP/1.1\r\nHost: localhost\r\n"
                           "Connection: close\r\n\r\n")
                       .starts_with("HTTP/1.1 200");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The head deadline closes every slow connection; a send to a closed
    // one fails at the latest on the second try.
    for (int wait = 0; wait < 300 && stillSending > 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    done = true;
    trickle.join();
    for (int fd : slow)
        if (fd >= 0) ::close(fd);

    EXPECT_EQ(healthy, 40);
    EXPECT_EQ(stillSending, 0) << "connections outlived [Network] RequestHeadTimeout";
    HttpVisitor visitor(port);
    EXPECT_EQ(visitor.loadPage().status, 200);
    std::size_t descriptorsAfter = openDescriptors(product.pid());
    EXPECT_LE(descriptorsAfter, descriptorsBefore + 20) << "descriptors of closed connections";
    std::printf(
        "health probes beside 1,040 trickling heads: %d of 40 answered; "
        "descriptors %zu -> %zu\n",
        healthy, descriptorsBefore, descriptorsAfter);
}

// A program out of descriptors closes its longest idle connection for the
// next one instead of failing to accept: a visitor's click is answered
// beside far more connections than the program can hold open, each of
// which has begun a request that no time-out ends meanwhile.
TEST(SlowClients, OutOfDescriptorsTheLongestIdleConnectionMakesRoom) {
    // Not in the sanitizer build: its UndefinedBehaviorSanitizer checks a
    // dynamic type the first time it meets it (clang 14's runtime probes the
    // object's type table through a pipe it opens for that). Out of
    // descriptors it cannot, so the check fails, reports "member access
    // within address ... which does not point to an object of type ..." for
    // a sound object and ends the program with status 1. Some types on
    // this path (the failed accept's error category, its retry timer) are
    // met only when out of descriptors, so no run beforehand can show them.
    if (kAddressSanitizerBuild)
        GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own (see above)";
    ProductInstance product({"RequestHeadTimeout=600\r\n"});
    ASSERT_TRUE(product.serving()) << product.output();
    int port = product.port();
    HttpVisitor visitor(port);
    ASSERT_EQ(visitor.loadPage().status, 200) << "its session and database connection first";

    std::size_t limit = openDescriptors(product.pid()) + 40;
    rlimit few{limit, limit};
    ASSERT_EQ(::prlimit(product.pid(), RLIMIT_NOFILE, &few, nullptr), 0) << std::strerror(errno);
    std::vector<int> idle;
    for (int a = 0; a < 10; ++a)
        for (int c = 0; c < 20; ++c) {
            idle.push_back(connectLoopbackFrom("127.0.2." + std::to_string(a + 1), port));
            if (idle.back() >= 0) ::send(idle.back(), "G", 1, MSG_NOSIGNAL);
        }

    // The same visitor on a new connection, which is accepted in turn.
    HttpVisitor again(port);
    again.setCookie(visitor.cookie());
    ASSERT_EQ(again.loadPage().status, 200) << product.output();
    EXPECT_EQ(again.click("btnFilter", {{"edFilter", "e"}}).status, 303) << product.output();
    EXPECT_NE(again.html().find("tx-cur"), std::string::npos) << "the search found titles";
    int closed = 0;
    for (int fd : idle) {
        char byte;
        closed += fd >= 0 && ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
        if (fd >= 0) ::close(fd);
    }
    EXPECT_GT(closed, 0) << "idle connections were closed for room";
    std::printf("with %zu descriptors: %d of 200 idle connections closed for room\n", limit,
                closed);
}

}  // namespace
}  // namespace reliability
