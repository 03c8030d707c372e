#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "web/http/ip_address.h"

namespace web {

struct HttpRequest;

// Who a request really comes from, once the reverse proxies in front of the
// server are accounted for.
struct ClientOrigin {
    std::string address;  // the visitor's address, as far as it can be told
    bool local = false;   // the visitor sits at the server machine itself
    bool secure = false;  // the visitor's browser spoke HTTPS
    // A peer that is no trusted proxy sent forwarding headers: a proxy
    // nobody named, behind which every visitor shares its address.
    bool unnamedProxy = false;
};

// The reverse proxies whose forwarding headers are believed. Behind a proxy
// every request comes from the proxy's address, often loopback; only a
// trusted proxy may say who the visitor is. Anyone else's X-Forwarded-For
// is ignored, and it also costs the request its local standing: a loopback
// peer that forwards for someone is a proxy nobody told us about.
class TrustedProxies {
  public:
    TrustedProxies() = default;

    // A comma-separated list of IPv4 or IPv6 addresses ("127.0.0.1, ::1");
    // blanks around entries are ignored, an empty list trusts nobody.
    // Throws common::ConvertError naming the first entry that is no address.
    static TrustedProxies parse(std::string_view list);

    bool empty() const { return addresses_.empty(); }
    bool contains(std::string_view address) const;

    // The client of a request that came from peer over a connection that
    // was (secure) or was not TLS. From a trusted proxy the client is the
    // right-most X-Forwarded-For entry that is not itself a trusted proxy
    // (the one the proxies added, which the visitor cannot forge); when the
    // proxy sent none, the client is unknown and counts as remote. The
    // scheme then comes from the last X-Forwarded-Proto value.
    ClientOrigin originOf(std::string_view peer, std::string_view forwardedFor,
                          std::string_view forwardedProto, bool secure) const;
    // The same for a whole request, which is local only when it also
    // carries no forwarding header of any kind from an untrusted peer and
    // names the machine itself as its Host (see isLoopbackHost).
    ClientOrigin originOf(const HttpRequest& request) const;

  private:
    std::vector<IpAddress> addresses_;
};

}  // namespace web
