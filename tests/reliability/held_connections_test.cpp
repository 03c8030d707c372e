// One client holding 2,000 connections to the real program, reopening each
// one the server closes: a visitor from another address is served, and so
// is every health probe, while the client keeps no more than its share.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/reliability/http_visitor.h"
#include "tests/reliability/product_instance.h"

namespace reliability {
namespace {

// Connections from 127.0.0.2 that are opened again as soon as the server
// closes them.
class ConnectionHolder {
  public:
    ConnectionHolder(int port, int count) : port_(port), fds_(count, -1) {
        for (int& fd : fds_) fd = open();
        reopener_ = std::thread([this] {
            while (!done_) {
                for (int& fd : fds_)
                    if (closedByServer(fd)) {
                        ::close(fd);
                        fd = open();
                        ++reopened_;
                    }
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
    }
    ~ConnectionHolder() {
        done_ = true;
        reopener_.join();
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }

    // Connections the server has not closed, after a moment for its closes.
    int stillOpen() {
        done_ = true;
        reopener_.join();
        reopener_ = std::thread([] {});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int open = 0;
        for (int fd : fds_) open += !closedByServer(fd);
        return open;
    }
    long reopened() const { return reopened_; }

  private:
    int open() const { return connectLoopbackFrom("127.0.0.2", port_); }
    static bool closedByServer(int fd) {
        if (fd < 0) return true;
        char byte;
        ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

    int port_;
    std::vector<int> fds_;
    std::atomic<bool> done_{false};
    std::atomic<long> reopened_{0};
    std::thread reopener_;
};

TEST(HeldConnections, OneClientWithTwoThousandConnectionsHoldsOnlyItsShare) {
    ProductInstance product;
    ASSERT_TRUE(product.serving()) << product.output();
    ConnectionHolder holder(product.port(), 2000);

    HttpVisitor visitor(product.port());
    ASSERT_EQ(visitor.loadPage().status, 200);
    EXPECT_EQ(visitor.click("btnFilter", {{"edFilter", "e"}}).status, 303);
    EXPECT_NE(visitor.html().find("tx-cur"), std::string::npos) << "the search found titles";

    int healthy = 0;
    for (int probe = 0; probe < 25; ++probe) {
        std::string answer = sendRaw(product.port(),
                                     "GET /healthz HTTP/1.1\r\nHost: localhost\r\n"
                                     "Connection: close\r\n\r\n");
        healthy += answer.starts_with("HTTP/1.1 200");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(healthy, 25);
    EXPECT_GT(holder.reopened(), 1000) << "the client kept trying";
    int open = holder.stillOpen();
    EXPECT_LE(open, 40) << "[Network] MaxConnectionsPerClient";
    std::printf(
        "visitor and 25 health probes served beside one client that reopened %ld "
        "connections and held %d\n",
        holder.reopened(), open);
}

}  // namespace
}  // namespace reliability
