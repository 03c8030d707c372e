// One visitor cannot take the catalogue down through sessions: a session
// whose click runs a long statement keeps its further requests in its own
// short queue instead of on the page workers, and a flood of cookie-less
// visitors from many addresses neither takes more than its share of the
// session table nor keeps the next visitor out of it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <thread>

#include "tests/reliability/long_statement.h"
#include "tests/support/temp_folder.h"

namespace reliability {
namespace {

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(SessionBudgets, ALongStatementAndThirtyMoreRequestsOfItsSessionHoldNoWorker) {
    ASSERT_FALSE(catalogueWithLongReviews().empty());
    ProductInstance product({.catalogue = catalogueWithLongReviews()});
    ASSERT_TRUE(product.serving()) << product.output();
    int port = product.port();

    HttpVisitor attacker(port);
    ASSERT_EQ(attacker.loadPage().status, 200);
    const std::string cookie = attacker.cookie();
    auto longClick = std::async(std::launch::async, [&] {
        return attacker.click("bntSQL", {{"IWMemo1", longClause()}});
    });
    for (int i = 0; i < 1000; ++i) {
        if (count(testsupport::readFile(product.debugLog()), "bntSQLClick") > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::vector<std::future<std::string>> more;
    for (int i = 0; i < 30; ++i)
        more.push_back(std::async(std::launch::async, [&] {
            return sendRaw(port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie +
                                     "\r\nConnection: close\r\n\r\n");
        }));

    // A fresh visitor gets the page and a search while the statement runs.
    HttpVisitor fresh(port);
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(fresh.loadPage().status, 200);
    EXPECT_EQ(fresh.click("btnFilter", {{"edFilter", "e"}}).status, 303);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_NE(fresh.html().find("tx-cur"), std::string::npos) << "no result list";
    EXPECT_EQ(longClick.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the fresh visitor was served only after the long statement";

    std::map<int, int> statuses;
    int busyText = 0;
    std::string others;  // the heads of answers other than 200 and 503, for a failure
    for (auto& answer : more) {
        std::string text = answer.get();
        int status = text.size() > 12 ? std::stoi(text.substr(9, 3)) : 0;
        ++statuses[status];
        busyText += text.find("Ihre vorige Anfrage wird noch bearbeitet") != std::string::npos;
        if (status != 200 && status != 503) others += "[" + text.substr(0, 200) + "] ";
    }
    EXPECT_EQ(statuses[503], 28) << "more than two waiting get the busy page";
    EXPECT_EQ(busyText, 28);
    EXPECT_EQ(statuses[200], 2) << "the two waiting get the page once the statement ends; "
                                << "other answers: " << others << product.output();
    EXPECT_EQ(longClick.get().status, 303);
    EXPECT_TRUE(product.running());
    std::printf(
        "a fresh visitor's page and search beside a session with a long statement "
        "and 30 more requests: %lld ms\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

// Addresses with 50 cookie-less visitors each take every session there is
// (10 addresses and MaxSessions=500 here; 40 and the default 2,000 behave
// alike but take 45 s and 1.3 GB); the 51st of an address is turned away,
// the next visitor from elsewhere still gets the catalogue page, and a
// visitor who came back before the flood keeps his session.
TEST(SessionBudgets, AddressesFullOfCookieLessVisitorsLeaveRoomForTheNext) {
    constexpr int kAddresses = 10;
    ProductInstance product(
        {"TrustedProxies=127.0.0.1\r\nMaxSessions=" + std::to_string(kAddresses * 50) + "\r\n"});
    ASSERT_TRUE(product.serving()) << product.output();
    int port = product.port();
    long startKb = product.residentKb();

    HttpVisitor regular(port, "203.0.113.200");
    ASSERT_EQ(regular.loadPage().status, 200);
    ASSERT_EQ(regular.loadPage().status, 200);

    std::map<int, int> statuses;
    int tooMany = 0;
    std::vector<std::thread> addresses;
    std::mutex mutex;
    for (int a = 0; a < kAddresses; ++a)
        addresses.emplace_back([&, a] {
            HttpVisitor bot(port, "198.51.100." + std::to_string(a + 1));
            for (int v = 0; v < 51; ++v) {
                bot.setCookie("");
                HttpAnswer answer = bot.request("GET", "/");
                std::lock_guard guard(mutex);
                ++statuses[answer.status];
                tooMany +=
                    answer.body.find("zu viele Sitzungen ge\u00f6ffnet") != std::string::npos;
            }
        });
    for (auto& thread : addresses) thread.join();
    // Once the table is full each new bot ends the oldest bot session, which
    // may give its address room for one more.
    EXPECT_EQ(statuses[200] + statuses[503], kAddresses * 51);
    EXPECT_GE(statuses[200], kAddresses * 50);
    EXPECT_EQ(tooMany, statuses[503]) << "[Network] MaxSessionsPerClient, never a full server";

    HttpVisitor next(port, "203.0.113.7");
    ASSERT_EQ(next.loadPage().status, 200) << "a session that never came back made room";
    EXPECT_NE(next.html().find("edFilter"), std::string::npos) << "the catalogue page";
    EXPECT_EQ(regular.click("btnFilter", {{"edFilter", "e"}}).status, 303);
    EXPECT_NE(regular.html().find("tx-cur"), std::string::npos) << "the regular one searches on";
    std::printf("%d cookie-less visitors from %d addresses: memory %ld MB -> %ld MB\n",
                kAddresses * 51, kAddresses, startKb / 1024, product.residentKb() / 1024);
}

}  // namespace
}  // namespace reliability
