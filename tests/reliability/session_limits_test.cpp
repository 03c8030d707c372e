// Floods of sessions: every session holds a database connection, so a cap
// on live sessions, a limit of new sessions per client address and minute,
// and an early end for sessions that never came back with their cookie keep
// a bot from exhausting the server. Beyond the limits a visitor gets a short
// German page with 503 and Retry-After; existing sessions keep working.
#include <gtest/gtest.h>

#include "tests/reliability/http_visitor.h"
#include "tests/reliability/product_instance.h"
#include "tests/support/log_files.h"
#include "tests/web/app_fixture.h"
#include "web/http/new_session_limit.h"

namespace reliability {
namespace {

using Clock = web::NewSessionLimit::Clock;
using std::chrono::minutes;
using std::chrono::seconds;

TEST(NewSessionLimit, CountsPerAddressWithinAMinute) {
    web::NewSessionLimit limit(3);
    Clock::time_point start{};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limit.admit("192.0.2.1", false, start + seconds(i)).admitted);

    web::NewSessionLimit::Decision refused = limit.admit("192.0.2.1", false, start + seconds(10));
    EXPECT_FALSE(refused.admitted);
    EXPECT_EQ(refused.retryAfter, seconds(50)) << "until the oldest start is a minute old";
    EXPECT_TRUE(refused.firstRefusal);
    EXPECT_FALSE(limit.admit("192.0.2.1", false, start + seconds(20)).firstRefusal);

    EXPECT_TRUE(limit.admit("192.0.2.2", false, start + seconds(20)).admitted) << "another address";
    EXPECT_TRUE(limit.admit("192.0.2.1", false, start + seconds(60)).admitted)
        << "the first start aged";
    EXPECT_FALSE(limit.admit("192.0.2.1", false, start + seconds(60)).admitted);
}

TEST(NewSessionLimit, GroupsIpv6ByNetworkAndLeavesLocalVisitorsAndZeroUnlimited) {
    struct Case {
        const char* address;
        const char* key;
    };
    const Case keys[] = {{"2001:db8::1", "2001:0db8:0000:0000::/64"},
                         {"2001:db8:0:0:ffff::2", "2001:0db8:0000:0000::/64"},
                         {"2001:db8:0:1::1", "2001:0db8:0000:0001::/64"},
                         {"::ffff:192.0.2.7", "192.0.2.7"},
                         {"192.0.2.7", "192.0.2.7"},
                         {"not an address", "not an address"}};
    for (const Case& c : keys) EXPECT_EQ(web::clientKey(c.address), c.key) << c.address;

    web::NewSessionLimit limit(1);
    Clock::time_point now{};
    EXPECT_TRUE(limit.admit("2001:db8::1", false, now).admitted);
    EXPECT_FALSE(limit.admit("2001:db8::2", false, now).admitted) << "same /64 network";
    EXPECT_TRUE(limit.admit("2001:db8:0:1::1", false, now).admitted);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(limit.admit("127.0.0.1", true, now).admitted);
    EXPECT_TRUE(limit.admit("127.0.0.1", false, now).admitted) << "a proxy nobody named";
    EXPECT_FALSE(limit.admit("127.0.0.1", false, now).admitted) << "counts as one client";

    web::NewSessionLimit none(0);
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(none.admit("192.0.2.9", false, now).admitted);
}

// The framework without sockets, on its test pages.
class SessionFlood : public webtest::AppFixture {
  protected:
    web::SessionRegistry shortRegistry{minutes(10), 100, minutes(2)};
    web::Application shortApp{shortRegistry, events, factory, frameworkLog, sessionLog};
};

TEST_F(SessionFlood, ASessionThatNeverCameBackEndsAfterTheShortTimeOut) {
    webtest::InProcessBrowser bot(shortApp), person(shortApp);
    bot.get();     // never comes back with its cookie
    person.get();  // the page, then the logo with the cookie
    person.get();
    auto now = web::SessionRegistry::Clock::now();
    EXPECT_EQ(shortRegistry.sweep(now + seconds(119)), 0u);
    EXPECT_EQ(shortRegistry.sweep(now + seconds(121)), 1u);
    EXPECT_EQ(shortRegistry.size(), 1u);
    EXPECT_NE(shortRegistry.find(person.sessionId(), now + minutes(9)), nullptr);
}

TEST_F(SessionFlood, AnAddressOverItsLimitGetsTheBusyPageAndOthersGoOn) {
    app.setNewSessionsPerMinute(2);
    std::vector<std::unique_ptr<webtest::InProcessBrowser>> flood;
    for (int i = 0; i < 3; ++i) {
        flood.push_back(std::make_unique<webtest::InProcessBrowser>(app));
        flood.back()->peer = "198.51.100.20";
    }
    EXPECT_EQ(flood[0]->get().status, 200);
    EXPECT_EQ(flood[1]->get().status, 200);
    web::HttpResponse refused = flood[2]->get();
    EXPECT_EQ(refused.status, 503);
    ASSERT_NE(refused.header("Retry-After"), nullptr);
    EXPECT_GE(std::stoi(*refused.header("Retry-After")), 1);
    EXPECT_NE(refused.body.find("zu viele neue Sitzungen"), std::string::npos);
    EXPECT_EQ(refused.header("Set-Cookie"), nullptr);
    EXPECT_NE(refused.header("Content-Security-Policy"), nullptr);

    webtest::InProcessBrowser other(app);
    other.peer = "198.51.100.21";
    EXPECT_EQ(other.get().status, 200);
    EXPECT_EQ(flood[0]->click("btnCount").status, 303);
    EXPECT_EQ(mainForm(*flood[0]).count, 1) << "an existing session keeps working";
}

// The settings keys reach the real program: a cap of four sessions and two
// new ones per address and minute, the visitors named by a trusted proxy.
TEST(SessionLimitsLive, CapAndRatePerAddressThroughTheSettings) {
    ProductInstance product(
        {"MaxSessions=4\r\nNewSessionsPerMinute=2\r\nTrustedProxies=127.0.0.1\r\n"});
    ASSERT_TRUE(product.serving()) << product.output();
    int port = product.port();

    HttpVisitor first(port, "192.0.2.1"), second(port, "192.0.2.1"), third(port, "192.0.2.1");
    ASSERT_EQ(first.loadPage().status, 200);
    ASSERT_EQ(second.loadPage().status, 200);
    HttpAnswer limited = third.loadPage();
    EXPECT_EQ(limited.status, 503);
    EXPECT_NE(limited.header("retry-after"), "");
    EXPECT_NE(limited.body.find("<html lang=\"de\">"), std::string::npos);
    EXPECT_NE(limited.body.find("zu viele neue Sitzungen"), std::string::npos);

    HttpVisitor fourth(port, "192.0.2.2"), fifth(port, "192.0.2.2"), local(port);
    ASSERT_EQ(fourth.loadPage().status, 200);
    ASSERT_EQ(fifth.loadPage().status, 200);
    // Each comes back with its cookie, as a browser does: none of them
    // makes room for a newcomer.
    for (HttpVisitor* visitor : {&first, &second, &fourth, &fifth})
        ASSERT_EQ(visitor->loadPage().status, 200);
    HttpAnswer full = local.loadPage();
    EXPECT_EQ(full.status, 503) << "four sessions are the cap, also for the machine itself";
    EXPECT_EQ(full.header("retry-after"), "60");
    EXPECT_NE(full.body.find("Der Server ist ausgelastet"), std::string::npos);

    // The sessions that exist keep working: a search with its results.
    EXPECT_EQ(first.click("btnFilter", {{"edFilter", "a"}}).status, 303);
    EXPECT_NE(first.html().find("tx-cur"), std::string::npos)
        << "the result list has a current row";
    EXPECT_TRUE(first.messages().empty());
}

// A proxy on this machine that nobody named in TrustedProxies: 2,100
// cookie-less requests through it start no more sessions than one client
// may, the framework log says once why, and the machine itself still gets in.
TEST(SessionLimitsLive, AFloodThroughAProxyNobodyNamedCountsAsOneClient) {
    ProductInstance product({"MaxSessionsPerClient=100\r\n"});
    ASSERT_TRUE(product.serving()) << product.output();
    long startKb = product.residentKb();

    HttpVisitor proxy(product.port());
    proxy.setHost("opac.example");
    std::map<int, int> statuses;
    for (int i = 0; i < 2100; ++i) {
        proxy.setCookie("");
        proxy.setHeaders("X-Forwarded-For: 203.0.113." + std::to_string(i % 250) + "\r\n");
        ++statuses[proxy.request("GET", "/").status];
    }
    EXPECT_EQ(statuses[200], 60) << "[Network] NewSessionsPerMinute";
    EXPECT_EQ(statuses[503], 2040);

    HttpVisitor local(product.port());
    EXPECT_EQ(local.loadPage().status, 200);
    std::string log = testsupport::frameworkLogText(product.frameworkLog());
    const std::string warning = "[Network] TrustedProxies is not set";
    EXPECT_NE(log.find(warning), std::string::npos);
    EXPECT_EQ(log.find(warning), log.rfind(warning)) << "said once";
    std::printf("2,100 requests through the proxy: %d sessions; memory %ld kB -> %ld kB\n",
                statuses[200], startKb, product.residentKb());
}

}  // namespace
}  // namespace reliability
