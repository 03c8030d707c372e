#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "web/http/http_message.h"

namespace web {

// The defaults of the limits below that the settings file can change.
inline constexpr std::chrono::seconds kDefaultRequestHeadTimeout{10};
inline constexpr std::size_t kDefaultMaxConnectionsPerClient = 40;

// Limits that keep slow, idle and oversized clients from starving others.
struct TransportLimits {
    // From a request's first byte until its head (request line and header
    // fields) is read, and for the TLS handshake.
    std::chrono::milliseconds requestHeadTimeout{kDefaultRequestHeadTimeout};
    // The body must then come at least this fast: it gets the head's time
    // again plus a second for every minimalBodyRate bytes it declares (the
    // body limit when it declares none).
    std::size_t minimalBodyRate = 4096;
    // For writing an answer.
    std::chrono::milliseconds writeTimeout{std::chrono::seconds(30)};
    // How long a kept-alive connection may wait for its next request.
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(15)};
    std::size_t headerLimit = 16 * 1024;
    std::size_t bodyLimit = 1024 * 1024;
    // All open connections; the server sets it from the open-files limit.
    std::size_t maxConnections = 2000;
    // Open connections of one client address (an IPv6 /64 network); a
    // client at its maximum loses its longest idle connection (waiting for
    // or still receiving a request) to a new one.
    std::size_t maxConnectionsPerClient = kDefaultMaxConnectionsPerClient;
    // Addresses without that limit: proxies that speak for many visitors.
    std::function<bool(std::string_view address)> unlimitedClient;
};

// A listener's start: the port it listens on (the system's choice when
// port 0 was asked for), or why it cannot listen.
struct Listening {
    int port = 0;
    std::string error;  // empty when it listens
};

// Called exactly once per request, from any thread, with the answer.
using Reply = std::function<void(HttpResponse)>;
// Called on an I/O thread for every request read whole; must not block.
using RequestHandler = std::function<void(HttpRequest, Reply)>;

// The HTTP/1.1 and HTTPS listeners and their connections, on a few I/O
// threads of their own.
class Transport {
  public:
    Transport(TransportLimits limits, RequestHandler handler, int ioThreads);
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // An empty address listens on all addresses; port 0 on a free port the
    // system chooses.
    Listening listenHttp(const std::string& address, int port);
    // Reads cert.pem, key.pem and, when present, root.pem (the chain) from
    // the certificate folder.
    Listening listenHttps(const std::string& address, int port,
                          const std::filesystem::path& certificateFolder);

    // Stops listening and closes every connection.
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace web
