#pragma once

#include <string>
#include <utility>
#include <vector>

namespace web {

// A request as the framework sees it, whatever listener it came through.
struct HttpRequest {
    std::string method;
    std::string target;  // path and query
    std::string host;
    std::string cookie;
    std::string contentType;
    std::string origin;
    std::string fetchSite;  // Sec-Fetch-Site
    std::string referer;
    std::string acceptEncoding;
    std::string ifNoneMatch;  // the validators of the copy the browser holds
    std::string body;
    std::string peerAddress;
    bool secure = false;
    // X-Forwarded-For (its lines joined by ",") and X-Forwarded-Proto: what
    // a reverse proxy says of the visitor; believed only from a trusted one.
    std::string forwardedFor;
    std::string forwardedProto;
    // The request carries a forwarding header of any kind, even an empty
    // one (X-Forwarded-For, X-Forwarded-Proto, X-Forwarded-Host, Forwarded,
    // X-Real-IP): it passed through a proxy.
    bool forwarded = false;
    // Set by the application from the above and the Host: the visitor sits
    // at the server machine itself.
    bool localPeer = false;
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    void setHeader(std::string name, std::string value);
    const std::string* header(std::string_view name) const;
};

// A short plain-text answer such as 400 or 503.
HttpResponse plainResponse(int status, std::string text);

}  // namespace web
