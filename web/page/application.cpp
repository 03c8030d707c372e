/*
 * Turns each HttpRequest into an HttpResponse for the framework's pages. handle resolves the
 * visitor through the trusted proxies, calls route, maps exceptions to 400 or 500, compresses
 * where wanted and adds security headers. route checks the Host, then dispatches by path to the
 * main page, event posts, pictures, client assets, plain routes, public routes and page routes.
 * Session work goes through inSession, which finds or starts the Session named by the sid cookie
 * and runs one step inside a RequestScope. It then touches the session and sets the cookie when
 * the session is new or its id was renewed.
 */
#include "web/page/application.h"

#include <strings.h>

#include <algorithm>
#include <charconv>

#include "common/utf16_log_file.h"
#include "web/http/gzip.h"
#include "web/http/security_headers.h"
#include "web/page/busy_page.h"
#include "web/page/client_assets.h"
#include "web/page/content_hash.h"
#include "web/page/control.h"
#include "web/page/cross_site_page.h"
#include "web/page/form.h"
#include "web/page/form_values.h"
#include "web/page/page_driver.h"
#include "web/page/page_texts.h"
#include "web/page/picture_source.h"
#include "web/page/session.h"
#include "web/page/session_registry.h"
#include "web/page/user_session_base.h"

namespace web {
namespace {

constexpr std::string_view cookieName = "sid";
// Bodies below 512 bytes are sent uncompressed.
constexpr std::size_t minimumGzipSize = 512;

using Clock = std::chrono::steady_clock;

// The session id named by the Cookie header, if it has the right form.
std::string sessionIdOf(std::string_view header) {
    // Items are split at ';' and stripped of leading spaces. The first sid= whose value is exactly
    // 32 lowercase hex digits wins, so in "sid=x; sid=<32 hex>" the second is taken. Any other
    // form leaves the request without a session id.
    while (!header.empty()) {
        std::size_t end = header.find(';');
        std::string_view item = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        if (item.substr(0, cookieName.size() + 1) != std::string(cookieName) + "=") continue;
        std::string_view value = item.substr(cookieName.size() + 1);
        if (value.size() != 32) continue;
        if (value.find_first_not_of("0123456789abcdef") != std::string_view::npos) continue;
        return std::string(value);
    }
    return {};
}

std::string cookieFor(const std::string& id, bool secure) {
    // HttpOnly hides the id from scripts, and SameSite=Lax keeps it off cross-site posts. Secure
    // is added only when the visitor spoke HTTPS.
    std::string cookie = std::string(cookieName) + "=" + id + "; Path=/; HttpOnly; SameSite=Lax";
    if (secure) cookie += "; Secure";
    return cookie;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    // Checks the length first, then compares, ignoring case, only as many bytes as the prefix has.
    return text.size() >= prefix.size() &&
           strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

HttpResponse redirectHome() {
    HttpResponse response;
    // 303 makes the browser follow with a GET of /, whatever the request's method was.
    response.status = 303;
    response.setHeader("Location", "/");
    response.setHeader("Cache-Control", "no-store");
    return response;
}

// A post must come from our own pages: a browser names the origin of a
// cross-site post, and SameSite=Lax keeps the cookie from it as well.
bool fromOwnPage(const HttpRequest& request) {
    if (request.fetchSite == "cross-site") return false;
    if (request.origin.empty()) return true;
    std::string expected = (request.secure ? "https://" : "http://") + request.host;
    return strcasecmp(request.origin.c_str(), expected.c_str()) == 0;
}

void compressIfWanted(const HttpRequest& request, HttpResponse& response) {
    // Skips small bodies, bodies that are already encoded, and types other than text, JSON or XML.
    if (response.body.size() < minimumGzipSize || response.header("Content-Encoding")) return;
    const std::string* type = response.header("Content-Type");
    if (!type ||
        !(startsWithNoCase(*type, "text/") || startsWithNoCase(*type, "application/json") ||
          startsWithNoCase(*type, "application/xml")))
        return;
    // Vary is set before the Accept-Encoding check, so caches keep answers to clients with and
    // without gzip apart.
    response.setHeader("Vary", "Accept-Encoding");
    if (!acceptsGzip(request.acceptEncoding)) return;
    response.body = gzipCompress(response.body);
    response.setHeader("Content-Encoding", "gzip");
}

}  // namespace

Application::Application(SessionRegistry& registry, ServerEvents& events, MainFormFactory mainForm,
                         common::Utf16LogFile& frameworkLog, common::Utf16LogFile& sessionLog)
    : registry_(registry),
      events_(events),
      mainForm_(std::move(mainForm)),
      frameworkLog_(frameworkLog),
      sessionLog_(sessionLog) {
    // Logs every ended session. The destructor clears this callback, since it captures this.
    registry_.onSessionEnded([this](const Session& session) {
        sessionLog_.append("Session " + session.logId() + " ended");
    });
}

Application::~Application() {
    // Sessions end while the callback can still log them; only then is the callback removed.
    registry_.endAll();
    registry_.onSessionEnded({});
}

void Application::addPageRoute(std::string prefix, PageRoute open) {
    // Without the query flag, a page route receives only the path after its prefix.
    pageRoutes_.push_back({std::move(prefix), std::move(open), false});
}

void Application::addPageRouteWithQuery(std::string prefix, PageRoute open) {
    pageRoutes_.push_back({std::move(prefix), std::move(open), true});
}

void Application::addPublicRoute(std::string prefix, PlainRoute answer, std::string openInSession) {
    publicRoutes_.push_back({std::move(prefix), std::move(answer), std::move(openInSession)});
}

const Application::PageRouteEntry* Application::pageRouteFor(std::string_view path) const {
    // Routes are tried in the order they were added, and the first prefix match wins, so a shorter
    // prefix added first shadows longer ones.
    for (const PageRouteEntry& route : pageRoutes_)
        if (path.substr(0, route.prefix.size()) == route.prefix) return &route;
    return nullptr;
}

const Application::PublicRoute* Application::publicRouteFor(std::string_view path) const {
    for (const PublicRoute& route : publicRoutes_)
        if (path.substr(0, route.prefix.size()) == route.prefix) return &route;
    return nullptr;
}

namespace {

// Whether the query of the target names this key with a value (a broken
// query names none).
bool queryNames(std::string_view target, std::string_view key) noexcept {
    // A missing query, an empty value, or a query that FormValues::parse rejects all count as not
    // naming the key.
    std::size_t mark = target.find('?');
    if (mark == std::string_view::npos) return false;
    try {
        return !FormValues::parse(target.substr(mark + 1)).get(key).empty();
    } catch (...) {
        return false;
    }
}

}  // namespace

bool Application::keptForSession(const HttpRequest& request, const PublicRoute& route) {
    // For a GET, a public route with openInSession is taken over by the session when the query
    // names that key, or when the request comes from the own origin and carries a live session.
    // Otherwise the route stays public.
    if (route.openInSession.empty() || request.method != "GET") return false;
    if (queryNames(request.target, route.openInSession)) return true;
    return fromOwnOrigin(request) && findSession(request) != nullptr;
}

std::shared_ptr<Session> Application::sessionNamedBy(const HttpRequest& received) const {
    // Takes the raw request and resolves its scheme through the trusted proxies itself. A session
    // marked HTTPS-only is withheld from a plain request.
    std::string id = sessionIdOf(received.cookie);
    std::shared_ptr<Session> session = id.empty() ? nullptr : registry_.peek(id, Clock::now());
    if (session && session->httpsOnly(SessionKeeping()) &&
        !trustedProxies_.originOf(received).secure)
        return nullptr;
    return session;
}

bool Application::servesPublicly(const HttpRequest& request, bool withSession) const {
    std::string_view target = request.target;
    const PublicRoute* route = publicRouteFor(target.substr(0, target.find('?')));
    if (!route) return false;
    // The inverse of keptForSession, except that the caller says whether a session exists instead
    // of it being looked up.
    if (route->openInSession.empty() || request.method != "GET") return true;
    if (queryNames(target, route->openInSession)) return false;
    return !fromOwnOrigin(request) || !withSession;
}

void Application::addPlainRoute(std::string path, PlainRoute answer) {
    plainRoutes_.emplace_back(std::move(path), std::move(answer));
}

HttpResponse Application::handle(const HttpRequest& received) {
    // From here on the request names the visitor, not the proxy before it.
    HttpRequest request = received;
    ClientOrigin origin = trustedProxies_.originOf(received);
    request.peerAddress = std::move(origin.address);
    request.secure = origin.secure;
    request.localPeer = origin.local;
    // exchange makes the warning appear once per Application, however many requests follow.
    if (origin.unnamedProxy && !unnamedProxyLogged_.exchange(true))
        logFramework("Warning: requests from " + received.peerAddress +
                     " carry forwarding headers, but [Network] TrustedProxies " +
                     (trustedProxies_.empty() ? "is not set" : "does not name it") +
                     ": all its visitors count as one remote client");
    HttpResponse response;
    try {
        response = route(request);
    } catch (const BadRequest& error) {
        response = plainResponse(400, "Bad Request");
    } catch (const std::exception& error) {
        logFramework(std::string("Error: ") + error.what());
        response = plainResponse(500, "Internal Server Error");
    } catch (...) {
        logFramework("Error: unknown exception");
        response = plainResponse(500, "Internal Server Error");
    }
    try {
        // A compression failure is logged, and the body goes out uncompressed.
        compressIfWanted(request, response);
    } catch (const std::exception& error) {
        logFramework(std::string("Error: ") + error.what());
    }
    addSecurityHeaders(response);
    // The browser then never asks this host over plain HTTP again.
    if (request.secure) response.setHeader("Strict-Transport-Security", "max-age=31536000");
    return response;
}

bool Application::servesWithoutSession(const HttpRequest& request) const {
    std::string_view target = request.target;
    std::string_view path = target.substr(0, target.find('?'));
    // The main page, events and pictures always need an allowed Host, and so do page and public
    // routes. Everything else, such as assets, plain routes and unknown paths, is served under any
    // Host.
    if (path == "/" || path == "/async" || path.substr(0, 5) == "/img/") return false;
    return !pageRouteFor(path) && !publicRouteFor(path);
}

HttpResponse Application::route(const HttpRequest& request) {
    std::string_view target = request.target;
    std::string_view path = target.substr(0, target.find('?'));
    // HEAD is served like GET wherever reading is allowed; the transport strips the body.
    bool read = request.method == "GET" || request.method == "HEAD";
    // A disallowed Host gets 421 before any session is looked up.
    if (!hostNames_.allows(request.host) && !servesWithoutSession(request))
        return plainResponse(421, "Misdirected Request");
    if (path == "/") {
        // A GET of / from another site that carries a live session gets the cross-site page
        // instead of the session's page.
        if (read && sentByOtherSite(request)) return crossSitePage(request.target);
        if (read) return servePage(request);
        if (request.method == "POST") return servePost(request);
    } else if (path == "/async") {
        if (request.method == "POST") return serveAsync(request);
    } else if (path.substr(0, 5) == "/img/") {
        if (read) return servePicture(request, path.substr(5));
    } else if (findClientAsset(path)) {
        if (read) return serveAsset(request, path);
    } else if (auto plain = std::find_if(plainRoutes_.begin(), plainRoutes_.end(),
                                         [path](const auto& r) { return path == r.first; });
               plain != plainRoutes_.end()) {
        // Plain routes need the exact path, whereas public and page routes match by prefix.
        if (read) return plain->second(request);
    } else if (const PublicRoute* open = publicRouteFor(path);
               open && !keptForSession(request, *open)) {
        if (read) return open->answer(request);
    } else {
        // Also reached by a public-route path that keptForSession claimed for the session.
        const PageRouteEntry* route = pageRouteFor(path);
        if (!route) return plainResponse(404, "Not Found");
        // Opening a page changes the session: never for HEAD.
        if (request.method == "GET" && sentByOtherSite(request))
            return crossSitePage(request.target);
        // With prefix /open/ and target /open/42?x=1, the route gets 42?x=1 when it takes the
        // query and 42 otherwise.
        if (request.method == "GET")
            return servePageRoute(
                request, route->open,
                std::string_view(route->withQuery ? target : path).substr(route->prefix.size()));
        HttpResponse refused = plainResponse(405, "Method Not Allowed");
        refused.setHeader("Allow", "GET");
        return refused;
    }
    // A known path with a method it does not take. Allow names the methods it does take, for
    // example GET, HEAD, POST for /.
    HttpResponse refused = plainResponse(405, "Method Not Allowed");
    refused.setHeader("Allow", path == "/"        ? "GET, HEAD, POST"
                               : path == "/async" ? "POST"
                                                  : "GET, HEAD");
    return refused;
}

std::shared_ptr<Session> Application::findSession(const HttpRequest& request) {
    std::string id = sessionIdOf(request.cookie);
    std::shared_ptr<Session> session = id.empty() ? nullptr : registry_.find(id, Clock::now());
    // A session once used over HTTPS is not handed to a plain HTTP request:
    // its id may have been read there.
    if (session && session->httpsOnly(SessionKeeping()) && !request.secure) return nullptr;
    return session;
}

bool Application::sentByOtherSite(const HttpRequest& request) {
    // True only when the request is not from the own origin and still names a live session.
    return !fromOwnOrigin(request) && findSession(request) != nullptr;
}

void Application::enter(Session& session, const HttpRequest& request) {
    session.enter(SessionKeeping(), request.peerAddress, request.localPeer, request.secure);
    // The log names the path without its query.
    std::string_view path = std::string_view(request.target).substr(0, request.target.find('?'));
    sessionLog_.append("Request " + session.logId() + " " + request.method + " " +
                       std::string(path));
}

Application::SessionLookup Application::startSession(const HttpRequest& request) {
    Clock::time_point now = Clock::now();
    // Three limits apply in turn: new sessions per client per minute, sessions per client, then
    // the server's total. Each refusal answers with a busy page that says when to retry. The
    // per-minute refusal is logged only when admission.firstRefusal is set.
    NewSessionLimit::Decision admission =
        newSessionLimit_.admit(request.peerAddress, request.localPeer, now);
    if (!admission.admitted) {
        if (admission.firstRefusal)
            logFramework("Error: no new session for " + request.peerAddress + ": more than " +
                         std::to_string(newSessionLimit_.perMinute()) + " in a minute");
        return {nullptr, false, busyPage(kTooManyNewSessions, admission.retryAfter)};
    }
    // Visitors on the server machine itself are not counted per client.
    SessionRegistry::Created created =
        registry_.create(now, request.localPeer ? std::string() : clientKey(request.peerAddress));
    if (created.clientFull)
        return {nullptr, false, busyPage(kTooManySessions, std::chrono::seconds(60))};
    std::shared_ptr<Session> session = std::move(created.session);
    if (!session) {
        logFramework("Error: no new session: the server holds its maximum of sessions");
        return {nullptr, false, busyPage(kServerFull, std::chrono::seconds(60))};
    }
    session->setErrorReport(SessionKeeping(),
                            [this](Session& s, const std::exception& e) { reportError(s, e); });
    sessionLog_.append("Session " + session->logId() + " started for " + request.peerAddress);
    {
        // The new session is set up inside a RequestScope like any request. On success it is
        // returned with started set, so inSession sends its cookie.
        RequestScope scope(*session);
        session->enter(SessionKeeping(), request.peerAddress, request.localPeer, request.secure);
        try {
            session->setUserSession(SessionKeeping(), events_.newSession(*session));
            session->pushForm(mainForm_(*session));
            PageDriver::settlePages(*session);
            return {session, true, {}};
        } catch (const std::exception& error) {
            logFramework("Error: session " + session->logId() +
                         " could not start: " + error.what());
            try {
                events_.exception(*session, error);
            } catch (...) {
            }
        }
    }
    registry_.end(session);
    return {nullptr, false, plainResponse(500, pageTexts().sessionNotStarted)};
}

Application::SessionLookup Application::findOrStartSession(const HttpRequest& request) {
    if (std::shared_ptr<Session> session = findSession(request)) return {session, false, {}};
    return startSession(request);
}

HttpResponse Application::inSession(const HttpRequest& request, bool mayStart,
                                    HttpResponse unreached,
                                    const std::function<HttpResponse(Session&)>& step) {
    SessionLookup found =
        mayStart ? findOrStartSession(request) : SessionLookup{findSession(request), false, {}};
    // Without a session, a step that may start one answers with the start's failure page;
    // otherwise it answers with unreached.
    if (!found.session) return mayStart ? std::move(found.failure) : std::move(unreached);
    Session& session = *found.session;
    HttpResponse response;
    bool renewed = false;
    {
        RequestScope scope(session);
        // The session may have ended between lookup and scope; the step then does not run.
        if (session.ended()) return unreached;
        enter(session, request);
        response = step(session);
        // A renewal the step asked for changes the id inside the scope; the cookie below then
        // carries the new id.
        if (session.takeRenewIdRequest(SessionKeeping())) {
            registry_.renewId(session);
            renewed = true;
        }
    }
    // Touched after the scope is left.
    registry_.touch(session, Clock::now());
    if (found.started || renewed)
        response.setHeader("Set-Cookie", cookieFor(session.id(SessionKeeping()), request.secure));
    return response;
}

HttpResponse Application::servePage(const HttpRequest& request) {
    // Starts a session when none exists, so a first visit to / creates one.
    return inSession(request, true, redirectHome(), [](Session& session) {
        HttpResponse response;
        response.body = PageDriver::renderPage(session);
        response.setHeader("Content-Type", "text/html; charset=utf-8");
        response.setHeader("Cache-Control", "no-store");
        return response;
    });
}

HttpResponse Application::servePageRoute(const HttpRequest& request, const PageRoute& open,
                                         std::string_view rest) {
    // Runs the route's opener, settles the pages and redirects to /, where servePage renders the
    // result. A GET of a page route thus changes the session once and leaves / in the address bar.
    return inSession(request, true, redirectHome(), [&](Session& session) {
        PageDriver::guarded(session, [&] { open(session, rest); });
        PageDriver::settlePages(session);
        return redirectHome();
    });
}

HttpResponse Application::servePost(const HttpRequest& request) {
    return serveFormPost(request, "a page post must be form data", redirectHome(),
                         [](Session& session, Form& form, const FormValues& values) {
                             // The event fires only when guarded reports that the values were
                             // applied.
                             bool applied = PageDriver::guarded(
                                 session, [&] { PageDriver::applyValues(form, values); });
                             std::string event = values.get("_ev");
                             if (applied && !event.empty())
                                 PageDriver::guarded(session, [&] {
                                     PageDriver::fireEvent(form, event, values.get("_arg"));
                                 });
                         });
}

HttpResponse Application::serveAsync(const HttpRequest& request) {
    HttpResponse noContent;
    // An event post answers 204 with no body; no page is rendered for it.
    noContent.status = 204;
    noContent.setHeader("Cache-Control", "no-store");
    return serveFormPost(request, "an event must be form data", std::move(noContent),
                         [](Session& session, Form& form, const FormValues& values) {
                             PageDriver::guarded(session, [&] {
                                 PageDriver::fireAsyncChange(form, values.get("_ev"));
                             });
                         });
}

HttpResponse Application::serveFormPost(const HttpRequest& request, const char* notFormData,
                                        HttpResponse answer, const FormPostRun& run) {
    // Origin is checked before the body is parsed. A post of the wrong content type throws
    // BadRequest, which handle turns into 400.
    if (!fromOwnPage(request)) return plainResponse(403, "Forbidden");
    if (!startsWithNoCase(request.contentType, "application/x-www-form-urlencoded"))
        throw BadRequest(notFormData);
    FormValues values = FormValues::parse(request.body);
    // Posts never start a session: without one, the caller's answer is sent unchanged.
    return inSession(request, false, answer, [&](Session& session) {
        // A post from an older answer (back button, double click, replay)
        // runs nothing: the visitor just gets the current page.
        if (PageDriver::isCurrent(session, values.getInt("_page", -1),
                                  values.getInt("_render", -1))) {
            run(session, *session.activeForm(), values);
            PageDriver::settlePages(session);
        }
        return answer;
    });
}

HttpResponse Application::servePicture(const HttpRequest& request, std::string_view path) {
    std::size_t slash = path.find('/');
    int formId = -1;
    // The path after /img/ is <form id>/<control name>, so 12/photo gives form 12 and control
    // photo. No slash, a non-number, or extra characters before the slash, as in 12x/photo, give
    // 404.
    auto [end, error] = std::from_chars(
        path.data(), path.data() + (slash == std::string_view::npos ? path.size() : slash), formId);
    if (slash == std::string_view::npos || error != std::errc() || end != path.data() + slash)
        return plainResponse(404, "Not Found");
    std::string controlName(path.substr(slash + 1));
    std::optional<Picture> picture;
    // Runs without starting a session; the step's response is discarded and only the picture is
    // taken out. A form or control that is missing, or that is not a PictureSource, leaves picture
    // empty and the answer 404.
    inSession(request, false, {}, [&](Session& session) {
        Form* form = session.findForm(formId);
        auto* control =
            form ? dynamic_cast<const PictureSource*>(form->findControl(controlName)) : nullptr;
        if (control) {
            try {
                picture = control->picture();
            } catch (const std::exception& error) {
                logFramework("Error: picture " + controlName + ": " + error.what());
            }
        }
        return HttpResponse();
    });
    if (!picture) return plainResponse(404, "Not Found");

    HttpResponse response;
    std::string hash = contentHash(*picture->bytes);
    // With no '?', find gives npos, npos + 1 wraps to 0 and query is the whole target; versioned
    // is then false by its first test.
    std::string query =
        request.target.substr(std::min(request.target.size(), request.target.find('?') + 1));
    // A URL whose v parameter equals the content hash may be cached for a year, since other bytes
    // give another hash. Any other URL must be revalidated through the ETag.
    bool versioned =
        request.target.find('?') != std::string::npos && FormValues::parse(query).get("v") == hash;
    response.setHeader("Cache-Control",
                       versioned ? "private, max-age=31536000, immutable" : "no-cache, private");
    // The browser's copy is still the picture: no bytes again.
    std::string etag = "\"" + hash + "\"";
    response.setHeader("ETag", etag);
    // A substring match of the quoted hash, or *, answers 304 with no body and no Content-Type.
    if (request.ifNoneMatch.find(etag) != std::string::npos || request.ifNoneMatch == "*") {
        response.status = 304;
        return response;
    }
    response.setHeader("Content-Type", picture->contentType);
    response.body = *picture->bytes;
    return response;
}

HttpResponse Application::serveAsset(const HttpRequest& request, std::string_view path) {
    const ClientAsset& asset = *findClientAsset(path);
    HttpResponse response;
    response.setHeader("Content-Type", asset.contentType);
    // Only the exact versioned URL from the asset table is cached for good; other targets with the
    // same path revalidate.
    bool versioned = request.target == asset.url;
    response.setHeader("Cache-Control",
                       versioned ? "public, max-age=31536000, immutable" : "no-cache");
    response.setHeader("Vary", "Accept-Encoding");
    if (acceptsGzip(request.acceptEncoding)) {
        // The prepared gzip copy is sent as is, and the Content-Encoding set here makes
        // compressIfWanted leave it alone.
        response.body = asset.gzipped;
        response.setHeader("Content-Encoding", "gzip");
    } else {
        response.body = asset.body;
    }
    return response;
}

void Application::reportError(Session& session, const std::exception& error) {
    try {
        events_.exception(session, error);
    } catch (...) {
        // The report itself may fail (its log cannot be written); the
        // visitor still gets the message.
    }
    // If visitorMessage throws, the visitor sees the exception's own text.
    std::string message = error.what();
    try {
        message = events_.visitorMessage(session, error);
    } catch (...) {
    }
    session.showMessage(std::move(message));
}

void Application::logFramework(const std::string& text) {
    // Failures to log are swallowed, so logging never turns a request into a failed one.
    try {
        frameworkLog_.append(text);
    } catch (...) {
    }
}

}  // namespace web
