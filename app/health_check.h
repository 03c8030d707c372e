#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "web/http/http_message.h"

namespace server {
class TIWServerController;
}

namespace app {

// Whether the catalogue database can be reached, for the health address.
// A check attaches to the database, so its result is reused for a while: a
// flood of probes costs one check per interval. While one probe checks,
// the others get the last result at once instead of piling up on the
// worker threads (a database host that does not answer holds a check until
// the connect time-out).
class DatabaseHealth {
  public:
    using Clock = std::chrono::steady_clock;
    // Returns true when the database answered; otherwise false with the
    // reason in *error.
    using Check = std::function<bool(std::string* error)>;
    // Called when the answer changes from reachable to unreachable or back
    // (not for the first answer when it is reachable).
    using ChangeReport = std::function<void(bool reachable, const std::string& error)>;

    DatabaseHealth(Check check, ChangeReport report,
                   std::chrono::milliseconds reuseFor = std::chrono::seconds(2));

    bool reachable(Clock::time_point now = Clock::now());

  private:
    Check check_;
    ChangeReport report_;
    std::chrono::milliseconds reuseFor_;
    std::mutex checking_;  // held while one probe checks
    std::mutex state_;     // guards the fields below
    bool known_ = false;
    bool reachable_ = false;
    Clock::time_point validUntil_;
};

// Attaches to the database of the controller's settings, runs
// "select 1 from rdb$database" and detaches.
bool checkDatabase(const server::TIWServerController& controller, std::string* error);

// The answer of the health address: 200 "OK" while the database can be
// reached, 503 otherwise. Never cached by a browser or proxy.
web::HttpResponse healthAnswer(DatabaseHealth& health);

}  // namespace app
