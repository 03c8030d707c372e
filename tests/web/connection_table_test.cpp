// Which connection gives way when a client, or everyone, holds the maximum.
#include <gtest/gtest.h>

#include <vector>

#include "web/http/connection_table.h"

namespace {

using web::ConnectionTable;
using Clock = ConnectionTable::Clock;
using std::chrono::seconds;

// A table whose closes are written down by id.
struct Table {
    Table(std::size_t total, std::size_t perClient)
        : table(total, perClient, [](std::string_view a) { return a == "10.0.0.5"; }) {}

    ConnectionTable::Id admit(const std::string& address, int second) {
        // Numbers start at 1 and follow the order of admission. The close callback captures this
        // number, so closed lists connections by number, not by table id.
        int number = ++admitted;
        return table.admit(
            address, [this, number] { closed.push_back(number); }, start + seconds(second));
    }

    ConnectionTable table;
    Clock::time_point start{};
    int admitted = 0;
    std::vector<int> closed;  // numbers of the closed connections, in order
};

TEST(ConnectionTable, AClientAtItsMaximumLosesItsLongestIdleConnection) {
    Table t(100, 3);
    auto first = t.admit("192.0.2.1", 0);
    auto second = t.admit("192.0.2.1", 1);
    t.admit("192.0.2.1", 2);
    t.table.busy(first);
    t.table.busy(second);
    // Only second becomes idle again, at second 5; first stays busy and is never a candidate.
    t.table.idle(second, t.start + seconds(5));  // idle again, since second 5

    // With three admitted and a per-client maximum of 3, the fourth one forces a close. Number 3,
    // idle since second 2, has been idle longer than number 2, idle since second 5.
    EXPECT_NE(t.admit("192.0.2.1", 6), 0u);
    EXPECT_EQ(t.closed, std::vector<int>{3}) << "idle since second 2, before the second's 5";
    // Now the idle ones are number 2 (since second 5) and number 4 (since second 6), so number 2
    // goes.
    EXPECT_NE(t.admit("192.0.2.1", 7), 0u);
    EXPECT_EQ(t.closed, (std::vector<int>{3, 2}));
    EXPECT_EQ(t.table.countOf("192.0.2.1"), 3u);

    EXPECT_NE(t.admit("192.0.2.2", 8), 0u) << "another client is not touched";
    t.table.remove(second);  // already closed for room: nothing happens
    // Four remain: first, the connections from seconds 6 and 7, and the one from 192.0.2.2.
    EXPECT_EQ(t.table.size(), 4u);
}

TEST(ConnectionTable, BusyConnectionsAreNeverClosedForRoom) {
    Table t(100, 2);
    t.table.busy(t.admit("192.0.2.1", 0));
    t.table.busy(t.admit("192.0.2.1", 1));
    // Both of the client's slots are held by busy connections, so nothing is closed and admit
    // returns id 0.
    EXPECT_EQ(t.admit("192.0.2.1", 2), 0u) << "refused";
    EXPECT_TRUE(t.closed.empty());
}

TEST(ConnectionTable, WhenAllAreTakenTheLongestIdleOfAnyClientGoes) {
    Table t(3, 10);
    t.admit("192.0.2.1", 0);
    t.table.busy(t.admit("192.0.2.2", 1));
    t.admit("192.0.2.3", 2);
    // The total of 3 is reached across three clients. Number 2 is busy, and number 1 (idle since
    // 0) is older than number 3, so number 1 closes.
    EXPECT_NE(t.admit("192.0.2.4", 3), 0u);
    EXPECT_EQ(t.closed, std::vector<int>{1});
    EXPECT_EQ(t.table.size(), 3u);
}

TEST(ConnectionTable, TrustedProxiesAreUnlimitedAndIpv6CountsByNetwork) {
    Table t(100, 2);
    // Ten admissions from the accepted address, far above the per-client maximum of 2, all succeed
    // and close nothing.
    for (int i = 0; i < 10; ++i) EXPECT_NE(t.admit("10.0.0.5", i), 0u);
    t.admit("2001:db8::1", 10);
    t.admit("2001:db8::2", 11);
    // The three IPv6 addresses count as one client. The third goes over 2 and closes number 11,
    // the one admitted at second 10.
    t.admit("2001:db8::3", 12);
    EXPECT_EQ(t.closed, std::vector<int>{11}) << "the same /64 network";
    // countOf accepts any address in the network, not only one that was admitted.
    EXPECT_EQ(t.table.countOf("2001:db8::ffff"), 2u);
}

}  // namespace
