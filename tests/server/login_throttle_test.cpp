// Failed logins make the next attempt wait, per name and per address.
#include <gtest/gtest.h>

#include "server/login_throttle.h"

namespace {

using server::LoginThrottle;
using std::chrono::minutes;
using std::chrono::seconds;

TEST(LoginThrottle, AFewFailuresAreFreeThenEachDoublesTheWaitUpToFifteenMinutes) {
    LoginThrottle throttle;
    LoginThrottle::Clock::time_point now{};
    // Four failures cost nothing yet.
    for (int i = 0; i < 4; ++i) throttle.failed("ANNA", "192.0.2.1", now);
    EXPECT_EQ(throttle.waitFor("ANNA", "192.0.2.1", now), seconds(0));

    // The fifth failure gives 15 s and each further one doubles the wait, up to 480 s. The next
    // doubling, 960 s, is capped at 15 minutes.
    const seconds waits[] = {seconds(15),  seconds(30),  seconds(60), seconds(120),
                             seconds(240), seconds(480), minutes(15), minutes(15)};
    for (seconds expected : waits) {
        throttle.failed("ANNA", "192.0.2.1", now);
        // The wait is read from another address, so it comes from the name's failures alone.
        EXPECT_EQ(throttle.waitFor("ANNA", "198.51.100.9", now), expected)
            << "the name waits from any address";
        // Once the wait has passed, it drops to zero until the next failure.
        now += expected;
        EXPECT_EQ(throttle.waitFor("ANNA", "198.51.100.9", now), seconds(0));
    }
    EXPECT_EQ(throttle.waitFor("BERND", "198.51.100.9", now), seconds(0));

    throttle.succeeded("ANNA");
    throttle.failed("ANNA", "198.51.100.9", now);
    // succeeded clears the name's count, so one new failure falls back among the free ones.
    EXPECT_EQ(throttle.waitFor("ANNA", "198.51.100.9", now), seconds(0)) << "forgotten";
}

TEST(LoginThrottle, AnAddressTryingManyNamesWaitsAndAQuietHourForgets) {
    LoginThrottle throttle;
    LoginThrottle::Clock::time_point now{};
    for (int i = 0; i < 10; ++i) throttle.failed("NAME" + std::to_string(i), "2001:db8::1", now);
    // Ten failures from one address make every address in the same /64 wait, whatever the name,
    // even an empty one.
    EXPECT_EQ(throttle.waitFor("OTHER", "2001:db8::2", now), seconds(15)) << "same /64";
    EXPECT_EQ(throttle.waitFor("", "2001:db8::2", now), seconds(15));
    // 2001:db8:1:: is another /64, so it does not wait.
    EXPECT_EQ(throttle.waitFor("OTHER", "2001:db8:1::2", now), seconds(0));

    now += std::chrono::hours(1);
    // After an hour without failures, this failure counts as a first one again.
    throttle.failed("NAME0", "2001:db8::1", now);
    EXPECT_EQ(throttle.waitFor("NAME0", "2001:db8::1", now), seconds(0));
}

TEST(LoginThrottle, RemembersABoundedNumberOfNamesAndAddresses) {
    // The limit is 100; the loop below gives 5000 names, 250 addresses and increasing times.
    LoginThrottle throttle(100);
    LoginThrottle::Clock::time_point now{};
    for (int i = 0; i < 5000; ++i)
        throttle.failed("NAME" + std::to_string(i), "192.0.2." + std::to_string(i % 250),
                        now + seconds(i));
    EXPECT_LE(throttle.names(), 100u);
    EXPECT_LE(throttle.addresses(), 100u);
    // Four more failures bring the newest name to five, the first that costs a wait. The check
    // from an unrelated address proves the name's record was kept.
    for (int i = 0; i < 4; ++i) throttle.failed("NAME4999", "192.0.2.1", now + seconds(5000));
    EXPECT_GT(throttle.waitFor("NAME4999", "203.0.113.1", now + seconds(5000)), seconds(0))
        << "the newest name kept its failures";
}

}  // namespace
