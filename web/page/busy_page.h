#pragma once

#include <chrono>
#include <string_view>

#include "web/http/http_message.h"

namespace web {

// The short page of a server that takes no new visitor for now: status 503
// and Retry-After in seconds; the heading and language of pageTexts().
HttpResponse busyPage(std::string_view reason, std::chrono::seconds retryAfter);

// The reasons the framework gives, worded by pageTexts().
enum class BusyReason { ServerFull, TooManyNewSessions, TooManySessions, SessionBusy };
inline constexpr BusyReason kServerFull = BusyReason::ServerFull;
inline constexpr BusyReason kTooManyNewSessions = BusyReason::TooManyNewSessions;
inline constexpr BusyReason kTooManySessions = BusyReason::TooManySessions;
inline constexpr BusyReason kSessionBusy = BusyReason::SessionBusy;
HttpResponse busyPage(BusyReason reason, std::chrono::seconds retryAfter);

}  // namespace web
