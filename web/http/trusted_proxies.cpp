/*
 * Holds the list of trusted proxy addresses and works out a request's real client from its peer
 * and its forwarding headers. The string overload walks X-Forwarded-For from the right and takes
 * the scheme from X-Forwarded-Proto. The request overload adds the checks for forwarders nobody
 * named and for the Host.
 */
#include "web/http/trusted_proxies.h"

#include <strings.h>

#include <algorithm>
#include <optional>

#include "web/http/header_list.h"
#include "web/http/host_names.h"
#include "web/http/http_message.h"
#include "web/http/ip_address.h"

namespace web {

// Entries are later compared as parsed IpAddress values, not as text; duplicates are kept.
TrustedProxies TrustedProxies::parse(std::string_view list) {
    TrustedProxies proxies;
    for (std::string_view item : listItems(list)) {
        std::optional<IpAddress> address = parseIpAddress(item);
        if (!address) throw WrongListItem(item, "a valid IP address");
        proxies.addresses_.push_back(*address);
    }
    return proxies;
}

bool TrustedProxies::contains(std::string_view address) const {
    std::optional<IpAddress> parsed = parseIpAddress(trimmed(address));
    return parsed && std::find(addresses_.begin(), addresses_.end(), *parsed) != addresses_.end();
}

ClientOrigin TrustedProxies::originOf(std::string_view peer, std::string_view forwardedFor,
                                      std::string_view forwardedProto, bool secure) const {
    ClientOrigin origin{std::string(peer), false, secure};
    // An untrusted peer's forwarding headers are ignored. It counts as local only when it is a
    // loopback address and sent no X-Forwarded-For.
    if (!contains(peer)) {
        origin.local = isLoopbackAddress(peer) && trimmed(forwardedFor).empty();
        return origin;
    }

    // Walk from the proxy towards the visitor, past the trusted proxies.
    // When every entry is a trusted proxy, the left-most one is the client.
    std::vector<std::string_view> hops = listItems(forwardedFor);
    for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
        std::optional<IpAddress> address = parseIpAddress(*hop);
        if (!address) {
            origin.address = "unknown";
            origin.local = false;
            break;
        }
        origin.address = ipAddressText(*address);
        origin.local = isLoopback(*address);
        if (std::find(addresses_.begin(), addresses_.end(), *address) == addresses_.end()) break;
    }

    std::vector<std::string_view> schemes = listItems(forwardedProto);
    // Only the last value counts, and only https or http in any letter case; anything else keeps
    // the connection's own flag.
    if (!schemes.empty()) {
        std::string scheme(schemes.back());
        if (strcasecmp(scheme.c_str(), "https") == 0) origin.secure = true;
        if (strcasecmp(scheme.c_str(), "http") == 0) origin.secure = false;
    }
    return origin;
}

ClientOrigin TrustedProxies::originOf(const HttpRequest& request) const {
    ClientOrigin origin =
        originOf(request.peerAddress, request.forwardedFor, request.forwardedProto, request.secure);
    // Any forwarding header from an untrusted peer marks an unnamed proxy and takes away local
    // standing.
    if (request.forwarded && !contains(request.peerAddress)) {
        origin.unnamedProxy = true;
        origin.local = false;
    }
    if (!isLoopbackHost(request.host)) origin.local = false;
    return origin;
}

}  // namespace web
