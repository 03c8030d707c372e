#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "web/http/host_names.h"
#include "web/http/http_message.h"
#include "web/http/new_session_limit.h"
#include "web/page/server.h"

namespace common {
class Utf16LogFile;
}

namespace web {

class Session;
class Form;
class FormValues;
class SessionRegistry;

// Answers the requests of all listeners: finds or starts the visitor's
// session, runs the page cycle and writes pages, pictures and the static
// files. Runs on the worker threads; never throws.
//
//   GET  /                     the current page (a new visitor gets a session)
//   POST /                     an event of the current page, answered 303 to /
//   POST /async                the asynchronous change event, answered 204
//   GET  /img/<page>/<control> a picture of one of the session's pages
//   GET  /assets/…             the script and the stylesheet
//   GET  <prefix>…             a page address the product added
//   GET  <prefix>…             a public address: answered without a session
//   GET  <path>                an address answered without a session
class Application {
  public:
    Application(SessionRegistry& registry, ServerEvents& events, MainFormFactory mainForm,
                common::Utf16LogFile& frameworkLog, common::Utf16LogFile& sessionLog);
    // Ends the sessions still open (each logged as it ends) and stops
    // listening to the registry, which may outlive the application.
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Adds a page address: GET <prefix><rest> runs open(session, rest) in
    // the visitor's session, held and current as for a click (a new visitor
    // first gets a session with its main form), then redirects to the
    // visitor's current page. Errors of open go to the error report. Add
    // routes before the first request.
    void addPageRoute(std::string prefix, PageRoute open);
    // The same, but rest also holds the query ("?name=value…") when the
    // address has one.
    void addPageRouteWithQuery(std::string prefix, PageRoute open);
    // Adds a public address: GET and HEAD of <prefix>… are answered by
    // answer without finding or starting a session, on workers of their own
    // (answer may read the database). When the same prefix is a page route
    // too, that route keeps a GET whose query names openInSession
    // ("?katalog=1") and a same-site GET of a visitor who has a session here;
    // everything else (no session, or sent by another site) gets the public
    // answer, so another site can never change a session through it. The
    // host names check (421) applies. Add it before the first request.
    void addPublicRoute(std::string prefix, PlainRoute answer, std::string openInSession = {});
    // Adds an address that GET and HEAD of exactly this path answer without
    // finding or starting a session. Add it before the first request.
    void addPlainRoute(std::string path, PlainRoute answer);
    // The proxies whose forwarding headers name the visitor; before the
    // first request.
    void setTrustedProxies(TrustedProxies proxies) { trustedProxies_ = std::move(proxies); }
    // The host names requests that reach a session must name (421 for
    // others); empty for any. Before the first request.
    void setHostNames(HostNames names) { hostNames_ = std::move(names); }
    // How many sessions one client address may start per minute (0: no
    // limit); before the first request.
    void setNewSessionsPerMinute(std::size_t perMinute) {
        newSessionLimit_.setPerMinute(perMinute);
    }

    HttpResponse handle(const HttpRequest& request);

    // True for a request that touches no session and so no database (but
    // for a plain route's own check): the script and the stylesheet, the
    // plain routes and unknown addresses. The server answers these apart
    // from page work, so that they never wait behind it.
    bool servesWithoutSession(const HttpRequest& request) const;
    // The live session the request's cookie names, as the transport
    // received it (before the proxies name the visitor), without counting
    // the request as a visit; null when there is none.
    std::shared_ptr<Session> sessionNamedBy(const HttpRequest& received) const;
    // True for a request that a public address answers, judged from its
    // headers and whether its cookie names a live session (withSession):
    // a made-up or ended cookie is answered publicly like none. The server
    // answers these on a small pool of their own, so that crawlers never
    // take the page workers from the visitors.
    bool servesPublicly(const HttpRequest& request, bool withSession) const;

    // The error report: the error event, then the message as a message box.
    void reportError(Session& session, const std::exception& error);

  private:
    HttpResponse route(const HttpRequest& request);
    HttpResponse servePage(const HttpRequest& request);
    HttpResponse servePost(const HttpRequest& request);
    HttpResponse serveAsync(const HttpRequest& request);
    // A page's form post, checked to come from our page and to be form data
    // (else BadRequest with notFormData): run calls the active form when the
    // post comes from the session's current page, and the answer is given
    // in any case.
    using FormPostRun = std::function<void(Session&, Form&, const FormValues&)>;
    HttpResponse serveFormPost(const HttpRequest& request, const char* notFormData,
                               HttpResponse answer, const FormPostRun& run);
    HttpResponse servePicture(const HttpRequest& request, std::string_view path);
    HttpResponse serveAsset(const HttpRequest& request, std::string_view path);
    HttpResponse servePageRoute(const HttpRequest& request, const PageRoute& open,
                                std::string_view rest);

    std::shared_ptr<Session> findSession(const HttpRequest& request);
    // The request does not come from our own pages (fromOwnOrigin) while
    // the visitor has a session: it must not change it.
    bool sentByOtherSite(const HttpRequest& request);
    // A session for a request: the one found or started (started tells
    // which), or none and the answer to give instead.
    struct SessionLookup {
        std::shared_ptr<Session> session;
        bool started = false;
        HttpResponse failure;
    };
    SessionLookup startSession(const HttpRequest& request);
    // The visitor's session, or a new one.
    SessionLookup findOrStartSession(const HttpRequest& request);
    void enter(Session& session, const HttpRequest& request);
    // Serves one request in the visitor's session: finds it (with mayStart,
    // starts one for a new visitor), holds it and makes it current, runs
    // step there, then touches it. A visitor without a session, or whose
    // session has ended, gets unreached; one for whom no session can be
    // started gets the reason. Otherwise the answer is step's, with the
    // cookie when the session was started or given a new id.
    HttpResponse inSession(const HttpRequest& request, bool mayStart, HttpResponse unreached,
                           const std::function<HttpResponse(Session&)>& step);
    void logFramework(const std::string& text);

    SessionRegistry& registry_;
    ServerEvents& events_;
    MainFormFactory mainForm_;
    struct PageRouteEntry {
        std::string prefix;
        PageRoute open;
        bool withQuery = false;
    };
    struct PublicRoute {
        std::string prefix;
        PlainRoute answer;
        std::string openInSession;
    };
    const PageRouteEntry* pageRouteFor(std::string_view path) const;
    const PublicRoute* publicRouteFor(std::string_view path) const;
    // Whether a GET of a public address goes to its page route instead.
    bool keptForSession(const HttpRequest& request, const PublicRoute& route);

    std::vector<PageRouteEntry> pageRoutes_;
    std::vector<PublicRoute> publicRoutes_;
    std::vector<std::pair<std::string, PlainRoute>> plainRoutes_;
    TrustedProxies trustedProxies_;
    HostNames hostNames_;
    std::atomic<bool> unnamedProxyLogged_{false};
    NewSessionLimit newSessionLimit_;
    common::Utf16LogFile& frameworkLog_;
    common::Utf16LogFile& sessionLog_;
};

}  // namespace web
