// The Firebird server on localhost frozen (SIGSTOP) under visitors' clicks:
// a click costs at most the statement and connect time-outs, /healthz and
// unknown addresses are answered meanwhile, and once the server thaws the
// program serves as before. Skipped where no server runs or its process
// cannot be signalled; the server is always thawed again.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <thread>

#include "tests/reliability/long_statement.h"

namespace reliability {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;

pid_t firebirdServerPid() {
    std::ifstream file("/run/firebird3.0/firebird.pid");
    pid_t pid = 0;
    file >> pid;
    return pid > 0 && ::kill(pid, 0) == 0 ? pid : 0;
}

// Freezes the server while it lives; thaws it on every way out.
class FrozenServer {
  public:
    explicit FrozenServer(pid_t pid) : pid_(pid) { ::kill(pid_, SIGSTOP); }
    ~FrozenServer() { thaw(); }
    void thaw() {
        if (pid_ > 0) ::kill(pid_, SIGCONT);
        pid_ = 0;
    }

  private:
    pid_t pid_;
};

TEST(FrozenDatabaseServer, CostsAClickOnlyItsTimeOutsWhileHealthzAnswers) {
    pid_t server = firebirdServerPid();
    if (!localServerAnswers() || server == 0)
        GTEST_SKIP() << "no Firebird server on localhost whose process this test may signal";
    ProductOptions options;
    options.database = DatabasePath::LocalServer;
    options.databaseSettings = "StatementTimeout=2\r\nConnectTimeout=2\r\n";
    ProductInstance product(options);
    ASSERT_TRUE(product.serving()) << product.output();
    HttpVisitor visitor(product.port());
    ASSERT_EQ(visitor.loadPage().status, 200);
    ASSERT_EQ(visitor.click("btnFilter", {{"edFilter", "a"}}).status, 303);
    HttpVisitor prober(product.port());
    ASSERT_EQ(prober.request("GET", "/healthz").status, 200);

    {
        FrozenServer frozen(server);
        auto clicked = Clock::now();
        auto click = std::async(std::launch::async, [&] {
            return visitor.click("btnFilter", {{"edFilter", "e"}});
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Answered from the last check, or after a check that gave up.
        auto probed = Clock::now();
        int health = prober.request("GET", "/healthz").status;
        EXPECT_TRUE(health == 200 || health == 503) << health;
        EXPECT_EQ(prober.request("GET", "/no-such-address").status, 404);
        auto probing = Clock::now() - probed;
        EXPECT_LT(probing, seconds(5)) << "the probes waited for the database";

        EXPECT_EQ(click.get().status, 303);
        auto clicking = Clock::now() - clicked;
        std::printf("frozen server: the probes took %lld ms, the click %lld ms\n",
                    static_cast<long long>(duration_cast<milliseconds>(probing).count()),
                    static_cast<long long>(duration_cast<milliseconds>(clicking).count()));
        // Statement 2 s, cut off 1 s later; generously bounded.
        EXPECT_LT(clicking, seconds(8)) << "the click hung on the server";
        EXPECT_FALSE(visitor.messages().empty()) << "the visitor is told";
        for (const std::string& message : visitor.messages())
            std::printf("the visitor saw: %s\n", message.c_str());
        EXPECT_TRUE(product.running()) << product.output();
    }

    // Thawed: the health address sees the database again, the same visitor
    // searches once the connect time-out after the cut-off has passed (the
    // session does not ask a silent server again before), and a new visitor
    // is served at once.
    for (int i = 0; i < 100 && prober.request("GET", "/healthz").status != 200; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(prober.request("GET", "/healthz").status, 200);
    std::this_thread::sleep_for(seconds(2));
    EXPECT_EQ(visitor.click("btnFilter", {{"edFilter", "e"}}).status, 303);
    EXPECT_TRUE(visitor.messages().empty()) << visitor.messages().front();
    EXPECT_NE(visitor.html().find("tx-cur"), std::string::npos);
    expectAliveAndServing(product);
}

}  // namespace
}  // namespace reliability
