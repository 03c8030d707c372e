/*
 * Formats time points and calendar dates as day.month.year text, with zero-padded fields.
 * Conversion to local time uses the thread-safe localtime_r.
 */
#include "common/date_time_text.h"

#include <cstdio>
#include <ctime>

namespace common {

std::string germanDateTime(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    std::time_t seconds = system_clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The sub-second part, which the output never shows; it only decides whether the time is
    // exactly midnight.
    auto millis = duration_cast<milliseconds>(moment.time_since_epoch()).count() % 1000;
    char text[64];
    if (local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0 && millis == 0) {
        // tm_mon counts from 0 and tm_year from 1900, so January prints as "01".
        std::snprintf(text, sizeof text, "%02d.%02d.%04d", local.tm_mday, local.tm_mon + 1,
                      local.tm_year + 1900);
    } else {
        std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", local.tm_mday,
                      local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                      local.tm_sec);
    }
    return text;
}

std::string germanDate(std::chrono::year_month_day date) {
    char text[32];
    std::snprintf(text, sizeof text, "%02u.%02u.%04d", static_cast<unsigned>(date.day()),
                  static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
    return text;
}

}  // namespace common
