// The passwordless login of the server account's reader on the real
// program: only a visitor at the server machine itself, under a name of the
// machine itself and not through a proxy, is let in. A page of another name
// that resolves to loopback (DNS rebinding) posts with its own Host and a
// matching Origin; a proxy nobody named adds a forwarding header.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "tests/reliability/http_visitor.h"
#include "tests/reliability/product_instance.h"
#include "tests/support/temp_folder.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

const std::string kLoggedIn = "Sie wurden erfolgreich angemeldet";

std::string accountName() {
    passwd* account = getpwuid(geteuid());
    return account ? account->pw_name : "";
}

// The demo catalogue with a reader whose user name is the account the
// program runs as.
const fs::path& catalogueWithAccountReader() {
    static testsupport::TempFolder folder;
    static fs::path file = [] {
        fs::path copy = folder / "catalogue.fdb";
        fs::copy_file(demoCatalogue(), copy);
        runIsql(copy, DatabasePath::Embedded,
                "insert into readers (id, lastname, firstname, username, password) values "
                "(9001, 'Konto', 'Server', '" +
                    accountName() + "', 'x');\ncommit;\n");
        return copy;
    }();
    return file;
}

// Loads the page and clicks the login with the account's name and no password.
std::vector<std::string> loginAsAccount(HttpVisitor& visitor) {
    if (visitor.loadPage().status != 200) return {"no page"};
    visitor.click("btnLogin", {{"edName", accountName()}, {"edPasswort", ""}});
    return visitor.messages();
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(LocalLogin, OnlyTheMachineItselfUnderItsOwnNameAndWithoutAProxy) {
    ProductInstance product({.networkSettings = "", .catalogue = catalogueWithAccountReader()});
    ASSERT_TRUE(product.serving()) << product.output();
    const std::string port = std::to_string(product.port());

    struct Case {
        const char* what;
        std::string host;  // empty: 127.0.0.1:<port>
        std::string headers;
        bool loggedIn;
    };
    const Case cases[] = {
        {"the machine itself", "", "", true},
        {"by the name localhost", "localhost:" + port, "", true},
        {"a rebound name", "evil.example:" + port, "Origin: http://evil.example:" + port + "\r\n",
         false},
        {"an empty X-Forwarded-For", "", "X-Forwarded-For: \r\n", false},
        {"X-Forwarded-For naming loopback", "", "X-Forwarded-For: 127.0.0.1\r\n", false},
        {"Forwarded", "", "Forwarded: for=127.0.0.1\r\n", false},
        {"X-Real-IP", "", "X-Real-IP: 127.0.0.1\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpVisitor visitor(product.port());
        visitor.setHost(c.host);
        visitor.setHeaders(c.headers);
        std::vector<std::string> messages = loginAsAccount(visitor);
        EXPECT_EQ(contains(messages, kLoggedIn), c.loggedIn)
            << (messages.empty() ? "no message" : messages.front());
        EXPECT_EQ(visitor.html().find("Server Konto") != std::string::npos, c.loggedIn);
    }
}

// With [Network] HostNames a rebound name reaches no page at all.
TEST(LocalLogin, OtherHostNamesThanTheNamedOnesGet421) {
    ProductInstance product({"HostNames=opac.example\r\n"});
    ASSERT_TRUE(product.serving()) << product.output();
    const std::string port = std::to_string(product.port());

    HttpVisitor rebound(product.port());
    rebound.setHost("evil.example:" + port);
    EXPECT_EQ(rebound.loadPage().status, 421);
    EXPECT_EQ(rebound.request("GET", "/titel/1").status, 421);
    EXPECT_EQ(rebound.request("GET", "/healthz").status, 200) << "no session, any name";

    HttpVisitor named(product.port()), local(product.port());
    named.setHost("opac.example:" + port);
    EXPECT_EQ(named.loadPage().status, 200);
    EXPECT_EQ(local.loadPage().status, 200) << "loopback names always";
}

}  // namespace
}  // namespace reliability
