#pragma once

#include <chrono>
#include <string>

// Date and time texts in the German short-date and long-time form that the
// logs and pages show: "24.03.2024 14:05:09".
namespace common {

// Local date and time of the moment; the time is left out when the moment
// is exactly midnight (00:00:00.000).
std::string germanDateTime(std::chrono::system_clock::time_point moment);

// "dd.mm.yyyy" of a calendar date.
std::string germanDate(std::chrono::year_month_day date);

}  // namespace common
