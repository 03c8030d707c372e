// Who counts as a visitor at the server machine itself (the passwordless
// login of the server account, the database's own messages), the host
// names the server answers to, and a proxy nobody named.
#include <gtest/gtest.h>

#include "common/errors.h"
#include "tests/support/log_files.h"
#include "tests/web/app_fixture.h"
#include "web/http/host_names.h"

namespace {

using webtest::AppFixture;

class LocalVisitor : public AppFixture {
  protected:
    web::HttpResponse get(const std::string& peer, const std::string& host, bool forwarded,
                          const std::string& target = "/") {
        web::HttpRequest request;
        request.method = "GET";
        request.target = target;
        request.host = host;
        request.peerAddress = peer;
        request.forwarded = forwarded;
        return app.handle(request);
    }

    std::shared_ptr<web::Session> sessionOf(const web::HttpResponse& response) {
        const std::string* cookie = response.header("Set-Cookie");
        if (!cookie) return nullptr;
        return registry.find(cookie->substr(4, 32), web::SessionRegistry::Clock::now());
    }
};

// A page of another name that resolves to this machine (DNS rebinding) is
// loaded from loopback too; only the Host header tells it apart.
TEST_F(LocalVisitor, LoopbackPeerWithoutForwardingUnderALoopbackName) {
    struct Case {
        const char* peer;
        const char* host;
        bool forwarded;
        bool local;
    };
    const Case cases[] = {
        {"127.0.0.1", "localhost", false, true},
        {"127.0.0.1", "127.0.0.1:52444", false, true},
        {"::1", "[::1]:52444", false, true},
        {"127.0.0.1", "LocalHost.:80", false, true},
        {"127.0.0.1", "opac.localhost", false, true},
        {"127.0.0.1", "evil.example", false, false},
        {"127.0.0.1", "localhost.evil.example", false, false},
        {"127.0.0.1", "127.0.0.1.nip.io", false, false},
        {"127.0.0.1", "", false, false},
        {"127.0.0.1", "localhost", true, false},
        {"192.0.2.1", "localhost", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.peer) + " " + c.host);
        auto session = sessionOf(get(c.peer, c.host, c.forwarded));
        ASSERT_TRUE(session);
        EXPECT_EQ(session->isLocalPeer(), c.local);
    }
}

TEST_F(LocalVisitor, OtherHostNamesThanTheNamedOnesGet421WhereASessionIsConcerned) {
    app.setHostNames(web::HostNames::parse(" opac.example , 192.0.2.10,[2001:db8::7]"));
    for (const char* host : {"opac.example", "OPAC.Example:443", "192.0.2.10:52444",
                             "[2001:DB8:0::7]", "localhost", "evil.localhost:8080"})
        EXPECT_EQ(get("192.0.2.1", host, false).status, 200) << host;
    // A Host that is not of plain form never passes, nor does a trailing dot.
    for (const char* host :
         {"evil.example", "opac.example.evil.example", "", "opac.example.", "opac.example:99999",
          "opac.example:0", "opac.example:x", "127.0.0.1.", "localhost.:80", "opac.example:443/x"})
        EXPECT_EQ(get("127.0.0.1", host, false).status, 421) << host;
    EXPECT_EQ(get("127.0.0.1", "evil.example", false, "/img/1/imgLogo").status, 421);
    EXPECT_EQ(get("127.0.0.1", "evil.example", false, "/nichts").status, 404)
        << "addresses without a session are answered under any name";

    for (const char* wrong :
         {"opac.example:8080", "opac example", "http://opac.example", "opac.example."})
        EXPECT_THROW(web::HostNames::parse(wrong), common::ConvertError) << wrong;
    EXPECT_TRUE(web::HostNames::parse(" , ").empty());
}

// Behind a proxy on this machine that nobody named, every visitor arrives
// from loopback: they count together as one remote client.
TEST_F(LocalVisitor, AProxyNobodyNamedCountsAsOneClientAndIsLoggedOnce) {
    app.setNewSessionsPerMinute(2);
    EXPECT_EQ(get("127.0.0.1", "opac.example", true).status, 200);
    EXPECT_EQ(get("127.0.0.1", "opac.example", true).status, 200);
    EXPECT_EQ(get("127.0.0.1", "opac.example", true).status, 503);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(get("127.0.0.1", "localhost", false).status, 200) << "the machine itself";

    std::string log = testsupport::frameworkLogText(folder / "framework.log");
    const std::string warning =
        "Warning: requests from 127.0.0.1 carry forwarding headers, but [Network] "
        "TrustedProxies is not set: all its visitors count as one remote client";
    EXPECT_NE(log.find(warning), std::string::npos) << log;
    EXPECT_EQ(log.find(warning), log.rfind(warning)) << "once";
}

}  // namespace
