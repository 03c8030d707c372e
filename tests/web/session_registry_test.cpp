// Sessions expire after the time-out without a request; the sweep frees the
// user session first, then the pages, and discards errors while freeing.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <set>
#include <thread>

#include "tests/support/log_files.h"
#include "tests/web/app_fixture.h"

namespace webtest {
namespace {

using Clock = web::SessionRegistry::Clock;
using std::chrono::minutes;

class SessionSweep : public AppFixture {};

TEST_F(SessionSweep, FreesTheUserSessionBeforeThePagesTopFirst) {
    browser.get();
    browser.click("lnkSecond");
    // The session lives through a sweep 9 minutes on and is gone at 11, so its time-out lies
    // between those. sweep returns how many sessions it ended.
    EXPECT_EQ(registry.sweep(Clock::now() + minutes(9)), 0u);
    EXPECT_EQ(registry.sweep(Clock::now() + minutes(11)), 1u);
    EXPECT_EQ(registry.size(), 0u);
    std::vector<std::string> trace = events.trace->lines();
    // The user session is freed before the pages. Of the pages, the second form, shown on top,
    // goes before the main form.
    std::vector<std::string> expected{"new session", "user session ending", "user session freed",
                                      "second form destroyed", "main form destroyed"};
    EXPECT_EQ(trace, expected);
    // session.log names the session by the first 8 characters of its id.
    EXPECT_NE(testsupport::frameworkLogText(folder / "session.log")
                  .find("Session " + browser.sessionId().substr(0, 8) + " ended"),
              std::string::npos);
}

TEST_F(SessionSweep, ErrorsWhileFreeingAreDiscarded) {
    // Makes the user session's end throw; freeing still goes on to the pages.
    events.throwOnSessionEnd = true;
    browser.get();
    EXPECT_EQ(registry.sweep(Clock::now() + minutes(11)), 1u);
    std::vector<std::string> trace = events.trace->lines();
    EXPECT_EQ(trace.back(), "main form destroyed");
    EXPECT_TRUE(events.exceptions().empty()) << "no error report for a session that is gone";
}

// A request held up by a long statement must not hold up the sweep (and with
// it every other session's end): the request ends its session as it finishes.
TEST_F(SessionSweep, ABusySessionIsNotWaitedForAndEndsWithItsRequest) {
    browser.get();
    // The thread below holds a RequestScope on this session, so the sweep finds it in use.
    std::shared_ptr<web::Session> session = sessionOf(browser);
    std::promise<void> held, release;
    std::thread request([&] {
        web::RequestScope scope(*session);
        // held is set only once the scope is entered, so the sweep starts while the request is
        // under way.
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    auto swept =
        std::async(std::launch::async, [&] { return registry.sweep(Clock::now() + minutes(11)); });
    // Five seconds is the bound, since a sweep that waited for the request could not return before
    // release.
    bool returned = swept.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the sweep waited for the request";
    EXPECT_EQ(registry.size(), 0u) << "taken out at once";
    std::vector<std::string> trace = events.trace->lines();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "user session ending"), 0)
        << "freed under the request";

    release.set_value();
    request.join();
    // Read after the join: the session's end ran as the request's scope closed, and the trace then
    // ends with the main form.
    EXPECT_EQ(swept.get(), 1u);
    EXPECT_EQ(events.trace->lines().back(), "main form destroyed");
    EXPECT_NE(testsupport::frameworkLogText(folder / "session.log")
                  .find("Session " + browser.sessionId().substr(0, 8) + " ended"),
              std::string::npos);
}

TEST_F(SessionSweep, EachRequestPushesTheExpiryForward) {
    InProcessBrowser other(app);
    browser.get();
    other.get();
    auto later = Clock::now() + minutes(8);
    // find at +8 minutes counts as a request then. At +11, browser has been quiet for 3 minutes
    // and survives, while other has been quiet for 11 and is swept.
    ASSERT_NE(registry.find(browser.sessionId(), later), nullptr);  // a request at +8 minutes
    EXPECT_EQ(registry.sweep(later + minutes(3)), 1u);
    EXPECT_NE(registry.find(browser.sessionId(), later + minutes(3)), nullptr);
    EXPECT_EQ(registry.find(other.sessionId(), later + minutes(3)), nullptr);

    other.get();
    EXPECT_NE(other.sessionId(), "") << "an expired visitor starts over";
    // browser, other, and other's new session after expiry.
    EXPECT_EQ(events.newSessions, 3);
}

TEST_F(SessionSweep, AFullRegistryTurnsNewVisitorsAway) {
    // Room for one session in all.
    web::SessionRegistry small(minutes(10), 1);
    web::Application tiny(small, events, factory, frameworkLog, sessionLog);
    InProcessBrowser first(tiny), second(tiny);
    EXPECT_EQ(first.get().status, 200);
    EXPECT_EQ(first.get().status, 200) << "came back with its cookie";
    EXPECT_EQ(second.get().status, 503);
    // The refusal leaves the session already held working.
    EXPECT_EQ(first.get().status, 200);
}

// Cookie-less visitors fill the registry: the sessions that never came back
// give way to a new visitor, the oldest first; those that came back stay.
TEST_F(SessionSweep, AFullRegistryEndsTheOldestSessionThatNeverCameBack) {
    // Room for three sessions.
    web::SessionRegistry small(minutes(10), 3);
    web::Application tiny(small, events, factory, frameworkLog, sessionLog);
    InProcessBrowser person(tiny), botA(tiny), botB(tiny), newcomer(tiny), another(tiny);
    // A second request marks person as a visitor that came back; each bot sends one.
    person.get();
    person.get();
    botA.get();
    botB.get();
    EXPECT_EQ(newcomer.get().status, 200);
    // peek, not find: find would count as coming back.
    EXPECT_EQ(small.peek(botA.sessionId(), Clock::now()), nullptr) << "the oldest bot went";
    EXPECT_NE(small.peek(botB.sessionId(), Clock::now()), nullptr);
    EXPECT_EQ(another.get().status, 200);
    EXPECT_EQ(small.peek(botB.sessionId(), Clock::now()), nullptr) << "older than newcomer";
    EXPECT_NE(small.peek(newcomer.sessionId(), Clock::now()), nullptr);
    EXPECT_NE(small.peek(person.sessionId(), Clock::now()), nullptr) << "it came back";
    EXPECT_EQ(small.size(), 3u);
}

// One client address (an IPv6 /64 network) holds at most its share of live
// sessions; visitors on the server machine itself are not counted.
TEST_F(SessionSweep, AClientHoldsAtMostItsShareOfSessions) {
    // The last argument gives each client a share of two sessions.
    web::SessionRegistry shared(minutes(10), 100, minutes(2), 2);
    web::Application tiny(shared, events, factory, frameworkLog, sessionLog);
    std::vector<std::unique_ptr<InProcessBrowser>> visitors;
    auto visit = [&](const char* peer) {
        visitors.push_back(std::make_unique<InProcessBrowser>(tiny));
        visitors.back()->peer = peer;
        return visitors.back()->get();
    };
    // The first three addresses share their first 64 bits; 2001:db8:0:1::1 differs in the fourth
    // group and lies in another /64.
    EXPECT_EQ(visit("2001:db8::1").status, 200);
    EXPECT_EQ(visit("2001:db8::2").status, 200);
    web::HttpResponse refused = visit("2001:db8::3");
    EXPECT_EQ(refused.status, 503) << "the same /64 network";
    EXPECT_NE(refused.body.find("zu viele Sitzungen ge\u00f6ffnet"), std::string::npos);
    EXPECT_EQ(visit("2001:db8:0:1::1").status, 200) << "another network";
    // Three loopback sessions, one over the share, and all are served.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(visit("127.0.0.1").status, 200) << "this machine";

    // Ending the first visitor's session frees a place in that network's share.
    shared.end(shared.find(visitors[0]->sessionId(), Clock::now()));
    EXPECT_EQ(visit("2001:db8::4").status, 200) << "an ended session frees its place";
    EXPECT_EQ(visitors[1]->get().status, 200) << "the sessions there keep working";
}

TEST(SessionIds, AreRandom128BitHex) {
    std::set<std::string> ids;
    for (int i = 0; i < 1000; ++i) {
        std::string id = web::newSessionId();
        EXPECT_EQ(id.size(), 32u);
        // 32 lowercase hex digits carry 128 bits.
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
        ids.insert(id);
    }
    // No repeats among 1000 ids in a row.
    EXPECT_EQ(ids.size(), 1000u);
}

TEST_F(SessionSweep, TheCurrentSessionAndItsPeerAreThoseOfTheRequest) {
    struct Case {
        const char* address;
        bool local;
    };
    // Any 127.x.x.x address, ::1 and the IPv4-mapped loopback count as local. Private ranges,
    // their mapped forms and an empty address do not.
    const Case cases[] = {{"127.0.0.1", true},        {"127.1.2.3", true}, {"::1", true},
                          {"::ffff:127.0.0.1", true}, {"10.0.0.1", false}, {"192.168.1.5", false},
                          {"::ffff:10.0.0.1", false}, {"", false}};
    for (const Case& c : cases) {
        InProcessBrowser visitor(app);
        visitor.peer = c.address;
        visitor.get();
        std::shared_ptr<web::Session> session = sessionOf(visitor);
        EXPECT_EQ(session->peerAddress(), c.address);
        EXPECT_EQ(session->isLocalPeer(), c.local) << c.address;
        // formRender sets this when Session::current() was the visitor's session during the
        // render.
        EXPECT_TRUE(mainForm(visitor).currentSessionSeen);
    }
    EXPECT_EQ(web::Session::current(), nullptr) << "no request is served on this thread";
}

}  // namespace
}  // namespace webtest
