// Idle and trickling clients against the real program: 200 connections that
// never send a byte and one that sends a byte every two seconds do not keep
// a visitor's click from being answered.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/reliability/http_visitor.h"
#include "tests/reliability/product_instance.h"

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

}  // namespace
}  // namespace reliability
