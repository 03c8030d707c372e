#pragma once

#include <chrono>
#include <string_view>

#include "web/http_message.h"

namespace web {

// The short German page of a server that takes no new visitor for now:
// status 503 and Retry-After in seconds.
HttpResponse busyPage(std::string_view reason, std::chrono::seconds retryAfter);

// The reasons the framework gives.
inline constexpr std::string_view kServerFull =
    "Der Server ist ausgelastet. Bitte versuchen Sie es sp\u00e4ter noch einmal.";
inline constexpr std::string_view kTooManyNewSessions =
    "Von Ihrem Rechner aus wurden in kurzer Zeit zu viele neue Sitzungen begonnen. "
    "Bitte versuchen Sie es in einer Minute noch einmal.";

}  // namespace web
