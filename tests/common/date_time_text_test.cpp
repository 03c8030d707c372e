/*
 * Checks that germanDateTime writes a local moment as day.month.year, then a blank and
 * hours:minutes:seconds, and leaves the time out only at exact local midnight, and that germanDate
 * writes a calendar date with a four-digit year. The moments are built through mktime, so the
 * expected texts hold in whatever time zone the test runs.
 */
#include "common/date_time_text.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using namespace std::chrono;

// The moment of a local date and time, in whatever time zone the test runs.
system_clock::time_point localMoment(int year, int month, int day, int hour, int minute,
                                     int second) {
    // tm_year counts from 1900 and tm_mon from 0, so 2024-03-24 becomes tm_year 124 and tm_mon 2.
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A value of -1 lets mktime work out daylight saving itself; a fixed 0 would shift summer
    // moments by an hour.
    local.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&local));
}

TEST(GermanDateTime, ShortDateBlankLongTime) {
    EXPECT_EQ(common::germanDateTime(localMoment(2024, 3, 24, 14, 5, 9)), "24.03.2024 14:05:09");
    EXPECT_EQ(common::germanDateTime(localMoment(2024, 12, 1, 0, 0, 1)), "01.12.2024 00:00:01");
}

TEST(GermanDateTime, ExactMidnightLeavesTheTimeOut) {
    auto midnight = localMoment(2024, 3, 24, 0, 0, 0);
    EXPECT_EQ(common::germanDateTime(midnight), "24.03.2024");
    // One millisecond past midnight already brings the time back, and the milliseconds themselves
    // are not written.
    EXPECT_EQ(common::germanDateTime(midnight + milliseconds(1)), "24.03.2024 00:00:00");
}

TEST(GermanDate, CalendarDate) {
    EXPECT_EQ(common::germanDate(year(2024) / 2 / 29), "29.02.2024");
    // The year is zero-padded to four digits: 987 becomes 0987.
    EXPECT_EQ(common::germanDate(year(987) / 1 / 5), "05.01.0987");
}

}  // namespace
