// The framework behind a reverse proxy: who the visitor is, whether the
// browser spoke HTTPS, and addresses answered without a session.
#include <gtest/gtest.h>

#include "tests/support/log_files.h"
#include "tests/web/app_fixture.h"
#include "web/http/trusted_proxies.h"

namespace {

using webtest::AppFixture;

// Sends every request as coming from a proxy on the loopback address.
class ProxiedRequests : public AppFixture {
  protected:
    // An empty forwardedFor or forwardedProto is passed on as it is; whether that counts as no
    // header is up to the app.
    web::HttpResponse send(const std::string& method, const std::string& target,
                           const std::string& forwardedFor, const std::string& forwardedProto = "",
                           const std::string& cookie = "") {
        web::HttpRequest request;
        request.method = method;
        request.target = target;
        // The name of the machine itself, as a visitor at it types it; a
        // public name would make every visitor remote.
        request.host = "localhost";
        request.cookie = cookie;
        request.peerAddress = "127.0.0.1";
        request.forwardedFor = forwardedFor;
        request.forwardedProto = forwardedProto;
        return app.handle(request);
    }

    // The session id is the 32 characters after the first 4 of Set-Cookie; a response without that
    // header created no session.
    std::shared_ptr<web::Session> sessionOf(const web::HttpResponse& response) {
        const std::string* cookie = response.header("Set-Cookie");
        if (!cookie) return nullptr;
        return registry.find(cookie->substr(4, 32), web::SessionRegistry::Clock::now());
    }
};

TEST_F(ProxiedRequests, VisitorBehindATrustedProxyIsRemoteUnlessLoopback) {
    app.setTrustedProxies(web::TrustedProxies::parse("127.0.0.1"));
    struct Case {
        const char* forwardedFor;
        const char* address;
        bool local;
    };
    const Case cases[] = {{"203.0.113.7", "203.0.113.7", false},
                          {"127.0.0.1, 203.0.113.7", "203.0.113.7", false},
                          {"127.0.0.1", "127.0.0.1", true},
                          {"", "127.0.0.1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forwardedFor);
        auto session = sessionOf(send("GET", "/", c.forwardedFor));
        ASSERT_TRUE(session);
        EXPECT_EQ(session->peerAddress(), c.address);
        EXPECT_EQ(session->isLocalPeer(), c.local);
    }
    // The session log names the forwarded visitor, not the proxy.
    EXPECT_NE(testsupport::frameworkLogText(folder / "session.log").find("started for 203.0.113.7"),
              std::string::npos);
}

TEST_F(ProxiedRequests, WithoutTrustedProxiesAForwardingLoopbackPeerIsNotLocal) {
    auto direct = sessionOf(send("GET", "/", ""));
    auto forwarded = sessionOf(send("GET", "/", "203.0.113.7"));
    ASSERT_TRUE(direct && forwarded);
    EXPECT_TRUE(direct->isLocalPeer());
    // With no proxy trusted, the forwarding header is not believed, but it still takes away the
    // local status the same peer has without it.
    EXPECT_FALSE(forwarded->isLocalPeer());
    EXPECT_EQ(forwarded->peerAddress(), "127.0.0.1");
}

// A proxy that ends TLS for the visitor: the cookie must still be Secure, and
// the browser's https origin must match, or no click would ever be accepted.
TEST_F(ProxiedRequests, HttpsEndedAtATrustedProxyCountsAsHttps) {
    app.setTrustedProxies(web::TrustedProxies::parse("127.0.0.1"));
    // Proto https from a trusted proxy counts as HTTPS, so the cookie gets the Secure attribute.
    web::HttpResponse first = send("GET", "/", "203.0.113.7", "https");
    const std::string* cookie = first.header("Set-Cookie");
    ASSERT_TRUE(cookie);
    EXPECT_NE(cookie->find("; Secure"), std::string::npos);

    web::HttpRequest post;
    post.method = "POST";
    post.target = "/";
    post.host = "opac.example";
    post.origin = "https://opac.example";
    // The Cookie header is the Set-Cookie value up to its first attribute.
    post.cookie = cookie->substr(0, cookie->find(';'));
    post.contentType = "application/x-www-form-urlencoded";
    post.peerAddress = "127.0.0.1";
    post.forwardedFor = "203.0.113.7";
    post.forwardedProto = "https";
    // With https, the request's scheme matches the https Origin and the post is accepted (303).
    // With http, the Origin no longer matches and the same post is refused (403).
    EXPECT_EQ(app.handle(post).status, 303);
    post.forwardedProto = "http";
    EXPECT_EQ(app.handle(post).status, 403);
}

TEST_F(ProxiedRequests, PlainRouteAnswersWithoutASession) {
    int calls = 0;
    // The handler sees the visitor's address in peerAddress, not the proxy's.
    app.addPlainRoute("/healthz", [&calls](const web::HttpRequest& request) {
        ++calls;
        return web::plainResponse(200, "OK from " + request.peerAddress);
    });
    app.setTrustedProxies(web::TrustedProxies::parse("127.0.0.1"));

    // The query string does not stop the route from matching.
    web::HttpResponse answer = send("GET", "/healthz?probe=1", "203.0.113.7");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "OK from 203.0.113.7\n");
    EXPECT_EQ(answer.header("Set-Cookie"), nullptr);
    EXPECT_EQ(send("HEAD", "/healthz", "").status, 200);
    web::HttpResponse post = send("POST", "/healthz", "");
    // POST is refused with 405 and an Allow header, without calling the handler; /healthz/more is
    // no match (404). Only the GET and HEAD reached the handler, hence calls is 2.
    EXPECT_EQ(post.status, 405);
    ASSERT_TRUE(post.header("Allow"));
    EXPECT_EQ(*post.header("Allow"), "GET, HEAD");
    EXPECT_EQ(send("GET", "/healthz/more", "").status, 404);
    EXPECT_EQ(calls, 2);

    // Plain routes leave no trace of a session: none registered, no new-session event and no
    // session log.
    EXPECT_EQ(registry.size(), 0u);
    EXPECT_EQ(events.newSessions, 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "session.log"));
}

}  // namespace
