#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "web/http/host_names.h"
#include "web/http/http_message.h"
#include "web/http/transport.h"
#include "web/http/trusted_proxies.h"

namespace common {
class Utf16LogFile;
}

namespace web {

class Form;
class Session;
class UserSessionBase;

// What the framework needs from the product: the server controller's events.
class ServerEvents {
  public:
    virtual ~ServerEvents() = default;

    // New-session event: creates the user session of a new visitor. The
    // framework owns what it returns and frees it before the session's pages.
    virtual std::unique_ptr<UserSessionBase> newSession(Session& session) = 0;

    // Error event: an exception left a handler or a render step of a page
    // while a request of the session was served.
    virtual void exception(Session& session, const std::exception& error) = 0;

    // The text the visitor is shown for such an error (after the error event).
    virtual std::string visitorMessage(Session&, const std::exception& error) {
        return error.what();
    }
};

// Creates the first page of every new session (the main form).
using MainFormFactory = std::function<std::unique_ptr<Form>(Session&)>;

// Opens a page for an address of the product's own (see
// Application::addPageRoute); rest is the address after the route's prefix.
using PageRoute = std::function<void(Session& session, std::string_view rest)>;

// Answers a request without a session (a health probe, for instance); runs
// on a worker thread.
using PlainRoute = std::function<HttpResponse(const HttpRequest& request)>;

// The defaults of the session limits below that the settings file can
// change.
inline constexpr std::chrono::minutes kDefaultSessionTimeout{10};
inline constexpr std::size_t kDefaultMaxSessions = 2000;
inline constexpr std::size_t kDefaultMaxSessionsPerClient = 50;
inline constexpr std::size_t kDefaultNewSessionsPerMinute = 60;

struct ServerSettings {
    // 0 for a free port the system chooses (see Server::httpPort()).
    int httpPort = 0;
    int httpsPort = 443;
    // Holds cert.pem, key.pem and root.pem for the HTTPS listener.
    std::filesystem::path certificateFolder;
    // A session with no request for this long expires and is freed.
    std::chrono::seconds sessionTimeout{kDefaultSessionTimeout};

    // Listen on this address only; empty for all addresses of the machine.
    std::string bindAddress;
    // Start the HTTPS listener after the HTTP listener.
    bool httpsEnabled = true;
    // Threads for page work and the database calls it makes.
    int workerThreads = 12;
    // Threads for the public addresses (see Application::addPublicRoute),
    // and how many of their requests may wait; more get 503. One thread:
    // a crawler then takes at most one core from the visitors' clicks.
    int publicWorkerThreads = 1;
    std::size_t publicQueueLimit = 64;
    // Threads that only read requests and write answers.
    int ioThreads = 2;
    // New visitors beyond this many live sessions are turned away (503).
    std::size_t maxSessions = kDefaultMaxSessions;
    // Live sessions of one client address (an IPv6 /64 network; 0: no
    // limit); visitors on the server machine itself are not counted.
    std::size_t maxSessionsPerClient = kDefaultMaxSessionsPerClient;
    // New sessions one client address may start per minute (0: no limit);
    // loopback clients are not counted.
    std::size_t newSessionsPerMinute = kDefaultNewSessionsPerMinute;
    // A session that never came back with its cookie expires this soon.
    std::chrono::seconds firstRequestTimeout{std::chrono::minutes(2)};
    // Limits that keep idle, slow and oversized clients from starving the
    // others. Their unlimitedClient is set by the server: the trusted
    // proxies below.
    TransportLimits limits;
    // The names requests that reach a session must use; empty for any.
    HostNames hostNames;
    // Reverse proxies whose X-Forwarded-For and X-Forwarded-Proto are
    // believed; nobody's by default.
    TrustedProxies trustedProxies;
};

// The stand-alone HTTP and HTTPS server with the session registry.
class Server {
  public:
    Server(ServerSettings settings, ServerEvents& events, MainFormFactory mainForm,
           common::Utf16LogFile& frameworkLog, common::Utf16LogFile& sessionLog);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Adds a page address of the product; before start().
    void addPageRoute(std::string prefix, PageRoute open);
    // Adds an address answered without a session (GET and HEAD of exactly
    // this path); before start().
    void addPlainRoute(std::string path, PlainRoute answer);
    // Adds a public address and a page address of the product (see
    // Application::addPublicRoute and addPageRouteWithQuery); before start().
    void addPublicRoute(std::string prefix, PlainRoute answer, std::string openInSession = {});
    void addPageRouteWithQuery(std::string prefix, PageRoute open);

    // Starts the HTTP listener, then the HTTPS listener. A listener that
    // cannot start (port in use or out of range, certificate missing) is
    // returned as its error message; what could start keeps running.
    std::vector<std::string> start();
    // The ports the listeners listen on (the system's choice where the
    // settings asked for port 0); 0 for a listener that did not start.
    int httpPort() const;
    int httpsPort() const;

    // Stops the listeners, finishes the requests under way and frees every
    // session (user session first, then its pages).
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace web
