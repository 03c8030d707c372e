#include <gtest/gtest.h>

#include "common/errors.h"
#include "web/http/header_list.h"
#include "web/http/trusted_proxies.h"

namespace {

using web::TrustedProxies;

TEST(TrustedProxies, ClientAddressRule) {
    struct Case {
        const char* trusted;
        const char* peer;
        const char* forwardedFor;
        const char* address;
        bool local;
    };
    const Case cases[] = {
        // Nobody trusted: the peer is the client, forwarded addresses are ignored.
        {"", "127.0.0.1", "", "127.0.0.1", true},
        {"", "::1", "", "::1", true},
        {"", "192.0.2.10", "", "192.0.2.10", false},
        {"", "192.0.2.10", "127.0.0.1", "192.0.2.10", false},
        // A loopback peer that forwards for someone is an unknown proxy.
        {"", "127.0.0.1", "127.0.0.1", "127.0.0.1", false},
        {"", "127.0.0.1", "203.0.113.7", "127.0.0.1", false},
        // A peer that is not trusted cannot make itself local.
        {"127.0.0.1", "192.0.2.10", "127.0.0.1", "192.0.2.10", false},
        // The trusted proxy's own entry is the right-most one; what the
        // visitor wrote to the left of it does not count.
        {"127.0.0.1", "127.0.0.1", "203.0.113.7", "203.0.113.7", false},
        {"127.0.0.1", "127.0.0.1", "127.0.0.1, 203.0.113.7", "203.0.113.7", false},
        {"127.0.0.1", "127.0.0.1", "::1,203.0.113.7", "203.0.113.7", false},
        // The visitor sits at the server machine and comes through the proxy.
        {"127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.1", "::1", "::1", true},
        {"127.0.0.1, ::1", "::1", "127.0.0.2", "127.0.0.2", true},
        // Chains of trusted proxies are walked past.
        {"127.0.0.1, 10.0.0.5", "127.0.0.1", "203.0.113.7, 10.0.0.5", "203.0.113.7", false},
        {"127.0.0.1, 10.0.0.5", "127.0.0.1", "127.0.0.1, 10.0.0.5", "127.0.0.1", true},
        {"127.0.0.1, 10.0.0.5", "127.0.0.1", "198.51.100.1, 127.0.0.1, 10.0.0.5", "198.51.100.1",
         false},
        // A trusted proxy that names nobody: the client is unknown, not local.
        {"127.0.0.1", "127.0.0.1", "", "127.0.0.1", false},
        {"127.0.0.1", "127.0.0.1", " , ", "127.0.0.1", false},
        // Entries that are no address end the walk: unknown and remote.
        {"127.0.0.1", "127.0.0.1", "127.0.0.1, unknown", "unknown", false},
        {"127.0.0.1", "127.0.0.1", "203.0.113.7:4711", "unknown", false},
        // Addresses compare in one form: v4-mapped and short IPv6 forms.
        {"::ffff:127.0.0.1", "127.0.0.1", "2001:db8::1", "2001:db8::1", false},
        {"0:0:0:0:0:0:0:1", "::1", "::ffff:127.0.0.1", "127.0.0.1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.trusted) + " | " + c.peer + " | " + c.forwardedFor);
        web::ClientOrigin origin =
            TrustedProxies::parse(c.trusted).originOf(c.peer, c.forwardedFor, "", false);
        EXPECT_EQ(origin.address, c.address);
        EXPECT_EQ(origin.local, c.local);
    }
}

TEST(TrustedProxies, SchemeComesFromATrustedProxyOnly) {
    struct Case {
        const char* peer;
        const char* forwardedProto;
        bool tls;
        bool secure;
    };
    const Case cases[] = {
        {"127.0.0.1", "https", false, true},   {"127.0.0.1", "HTTPS", false, true},
        {"127.0.0.1", "http", true, false},    {"127.0.0.1", "http, https", false, true},
        {"127.0.0.1", "", true, true},         {"127.0.0.1", "gopher", false, false},
        {"192.0.2.10", "https", false, false}, {"192.0.2.10", "http", true, true},
    };
    TrustedProxies proxies = TrustedProxies::parse("127.0.0.1");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.peer) + " " + c.forwardedProto);
        EXPECT_EQ(proxies.originOf(c.peer, "203.0.113.7", c.forwardedProto, c.tls).secure,
                  c.secure);
    }
}

TEST(TrustedProxies, ListsParseOrNameTheWrongEntry) {
    EXPECT_TRUE(TrustedProxies::parse("").empty());
    EXPECT_TRUE(TrustedProxies::parse(" , ").empty());
    TrustedProxies proxies = TrustedProxies::parse(" 127.0.0.1 ,::1,, 2001:db8::7 ");
    EXPECT_TRUE(proxies.contains("127.0.0.1"));
    EXPECT_TRUE(proxies.contains("::1"));
    EXPECT_TRUE(proxies.contains("2001:0db8:0:0::7"));
    EXPECT_FALSE(proxies.contains("127.0.0.2"));

    for (const char* wrong : {"localhost", "127.0.0.1/8", "10.0.0.256", "[::1]", "1.2.3.4:80"}) {
        SCOPED_TRACE(wrong);
        try {
            TrustedProxies::parse(std::string("127.0.0.1, ") + wrong);
            ADD_FAILURE() << "accepted";
        } catch (const web::WrongListItem& error) {
            EXPECT_EQ(error.item(), wrong);
        }
    }
}

}  // namespace
