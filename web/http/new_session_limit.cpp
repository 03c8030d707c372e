/*
 * Limits new sessions per client key with a sliding one-minute window. Each client keeps the times
 * of its admitted sessions, and a request is refused while the window already holds perMinute of
 * them.
 */
#include "web/http/new_session_limit.h"

#include <algorithm>
#include <cstdio>

#include "web/http/ip_address.h"

namespace web {
namespace {

constexpr std::chrono::minutes kWindow{1};

}  // namespace

std::string clientKey(std::string_view address) {
    std::optional<IpAddress> parsed = parseIpAddress(address);
    if (!parsed) return std::string(address);
    if (isV4Mapped(*parsed)) return ipAddressText(*parsed);
    const IpAddress& bytes = *parsed;
    char network[48];
    // Only the first 8 bytes are printed, as four zero-padded hex groups, so every address of a
    // /64 gives one key. Example: bytes 20 01 0d b8 00 00 00 01 give "2001:0db8:0000:0001::/64".
    std::snprintf(network, sizeof network, "%02x%02x:%02x%02x:%02x%02x:%02x%02x::/64", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
    return network;
}

NewSessionLimit::Decision NewSessionLimit::admit(std::string_view address, bool local,
                                                 Clock::time_point now) {
    Decision decision;
    if (perMinute_ == 0 || local) return decision;
    std::string key = clientKey(address);

    std::lock_guard guard(mutex_);
    forgetIdleClients(now);
    Client& client = clients_[key];
    while (!client.starts.empty() && client.starts.front() + kWindow <= now)
        client.starts.pop_front();
    if (client.starts.size() < perMinute_) {
        client.starts.push_back(now);
        client.refused = false;
        return decision;
    }
    decision.admitted = false;
    // The oldest start leaves the window first. Example: with the oldest start 40.2 s ago, it
    // leaves in 19.8 s, which rounds up to 20.
    auto wait = std::chrono::ceil<std::chrono::seconds>(client.starts.front() + kWindow - now);
    decision.retryAfter = std::max(wait, std::chrono::seconds(1));
    decision.firstRefusal = !client.refused;
    client.refused = true;
    return decision;
}

// Once a minute, so that addresses seen long ago cost nothing.
void NewSessionLimit::forgetIdleClients(Clock::time_point now) {
    // A client whose newest start has left the window has no start that could refuse it, so
    // dropping the client changes no decision.
    if (now < nextCleanup_) return;
    nextCleanup_ = now + kWindow;
    for (auto it = clients_.begin(); it != clients_.end();) {
        if (it->second.starts.empty() || it->second.starts.back() + kWindow <= now)
            it = clients_.erase(it);
        else
            ++it;
    }
}

}  // namespace web
