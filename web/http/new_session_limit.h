#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace web {

// How many sessions one client address may start per minute. Every session
// holds a database connection, so a client that never sends its cookie back
// (a bot, a flood) must not be able to open them by the thousand. IPv6
// clients count by their /64 network, which one machine usually has whole.
// Visitors at the server machine itself are not counted. A reverse proxy on
// it that nobody declared trusted is no such visitor: it counts as one
// client, behind which every visitor shares one address.
class NewSessionLimit {
  public:
    using Clock = std::chrono::steady_clock;

    // perMinute 0: no limit.
    explicit NewSessionLimit(std::size_t perMinute = 0) : perMinute_(perMinute) {}

    struct Decision {
        bool admitted = true;
        // Refused: when the client may try again.
        std::chrono::seconds retryAfter{0};
        // Refused for the first time since the client's last admitted session.
        bool firstRefusal = false;
    };

    // Counts a new session of the client when it is admitted; a local
    // visitor is always admitted and not counted.
    Decision admit(std::string_view address, bool local, Clock::time_point now);

    std::size_t perMinute() const { return perMinute_; }
    // Before the first admit().
    void setPerMinute(std::size_t perMinute) { perMinute_ = perMinute; }

  private:
    struct Client {
        std::deque<Clock::time_point> starts;  // admitted in the last minute, oldest first
        bool refused = false;
    };

    void forgetIdleClients(Clock::time_point now);

    std::size_t perMinute_;
    std::mutex mutex_;
    std::map<std::string, Client, std::less<>> clients_;
    Clock::time_point nextCleanup_{};
};

// The key an address counts under: an IPv6 address by its /64 network,
// anything else as it stands.
std::string clientKey(std::string_view address);

}  // namespace web
