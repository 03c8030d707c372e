// Hostile and broken input at the HTTP level against the real program:
// malformed requests, oversized heads and bodies, control characters and
// broken UTF-8 in every form field, unknown and forged events, stale page
// numbers and posts without a session. Each gets a clear answer, nothing is
// written to the catalogue, and the server keeps serving.
#include <gtest/gtest.h>

#include "tests/reliability/http_visitor.h"
#include "tests/reliability/product_test.h"

namespace reliability {
namespace {

using BadInput = ProductTest;

std::string post(const std::string& body,
                 const std::string& type = "application/x-www-form-urlencoded") {
    return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST_F(BadInput, MalformedRequestsGetAClearAnswerWithoutInternals) {
    // Requests the server could read ask it to close the connection after
    // its answer; what it cannot read, it closes anyway.
    const std::string get = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    const std::string close = "HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    struct Case {
        const char* name;
        std::string request;
        const char* status;
    };
    const Case cases[] = {
        {"no HTTP at all", "NOT HTTP AT ALL\r\n\r\n", "400"},
        {"header line without colon", get + "Broken header\r\n\r\n", "400"},
        {"control character in the target", "GET /\x01 HTTP/1.1\r\nHost: x\r\n\r\n", "400"},
        {"content length that is no number",
         "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 12abc\r\n\r\n", "400"},
        {"two content lengths",
         "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", "400"},
        {"broken chunk size",
         "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "400"},
        {"head of 20 kB", get + "X-Big: " + std::string(20000, 'a') + "\r\n\r\n", "431"},
        {"body beyond the limit",
         "POST / HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: 2000000\r\n\r\n" +
             std::string(4096, 'a'),
         "413"},
        {"unknown method", "BREW / " + close + "\r\n", "405"},
        {"PUT on the page", "PUT / " + close + "Content-Length: 0\r\n\r\n", "405"},
        {"post that is no form", post("{\"_ev\":\"btnFilter\"}", "application/json"), "400"},
        {"broken percent escape", post("_ev=%zz"), "400"},
        {"invalid UTF-8", post("edFilter=%FF%FE"), "400"},
        {"overlong UTF-8", post("edFilter=%C0%AF"), "400"},
        {"UTF-16 surrogate as UTF-8", post("edFilter=%ED%A0%80"), "400"},
        {"path out of the asset folder", "GET /assets/../../../etc/passwd " + close + "\r\n",
         "404"},
        {"picture of a page that does not exist", "GET /img/99/IWImage1 " + close + "\r\n", "404"},
        // Without a session it is the public title page's 404.
        {"title address that is no number", "GET /titel/1%27%20OR%201=1 " + close + "\r\n", "404"},
    };
    for (const Case& c : cases) {
        std::string answer = sendRaw(product.port(), c.request);
        EXPECT_EQ(answer.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << c.name << "\n"
                                                                             << answer;
        for (const char* internal : {"what()", ".cpp", "/tmp/", "boost", "Exception", "fdb"})
            EXPECT_EQ(answer.find(internal), std::string::npos) << c.name << ": " << internal;
        EXPECT_NE(answer.find("X-Content-Type-Options: nosniff"), std::string::npos) << c.name;
    }
    HttpVisitor visitor(product.port());
    expectSearchWorks(visitor);
}

TEST_F(BadInput, EveryFieldTakesControlCharactersAndOddTextAndRefusesBrokenUtf8) {
    const std::string values[] = {
        "\x01\x02\x03\x1b[2J\x7f\x08",
        std::string("vor\0nach", 8),
        "\r\n\t\r\r\n",
        "\xef\xbf\xbf\xef\xbf\xbe",  // the noncharacters U+FFFF and U+FFFE
        "\xf0\x9f\x93\x9a B\xc3\xbc"
        "cher",
        "'; DELETE FROM books; --",
        "\" onmouseover=\"x",
        std::string(3000, 'x'),
    };
    struct Field {
        const char* control;
        const char* event;
    };
    const Field fields[] = {{"edFilter", "btnFilter"},
                            {"IWMemo1", "bntSQL"},
                            {"edName", "btnLogin"},
                            {"edPasswort", "btnLogin"},
                            {"iwComboLines", "iwComboLines"}};
    HttpVisitor visitor(product.port());
    ASSERT_EQ(visitor.loadPage().status, 200);
    for (const Field& field : fields) {
        for (const std::string& value : values) {
            HttpAnswer answer = visitor.click(field.event, {{field.control, value}});
            EXPECT_EQ(answer.status, 303) << field.control;
            EXPECT_NE(visitor.html().find("</html>"), std::string::npos) << field.control;
            for (const std::string& message : visitor.messages())
                EXPECT_FALSE(message.empty()) << field.control << " gave an empty message";
        }
        // Broken UTF-8 is refused as a whole; the page goes on afterwards.
        HttpAnswer refused = visitor.postRaw(urlEncode(visitor.tokens()) + "&_ev=" + field.event +
                                             "&" + field.control + "=%C3%28");
        EXPECT_EQ(refused.status, 400) << field.control;
        ASSERT_EQ(visitor.loadPage().status, 200) << field.control;
    }
    EXPECT_TRUE(product.running());
    expectSearchWorks(visitor);
}

TEST_F(BadInput, UnknownForgedAndStaleEventsRunNothing) {
    HttpVisitor visitor(product.port());
    ASSERT_EQ(visitor.loadPage().status, 200);
    // Nobody is logged in: the reservation buttons and the reader data link
    // are disabled, so a forged click on them runs nothing.
    for (const char* forged : {"nope", "btnReserve", "btnDelReserve", "btnMyReserved", "btnMyLoans",
                               "IWLink1", "edFilter", "IWRegion1", "_page", ""}) {
        EXPECT_EQ(visitor.click(forged).status, 303) << forged;
        EXPECT_TRUE(visitor.messages().empty()) << forged << ": " << visitor.messages().front();
        EXPECT_NE(visitor.html().find("name=\"edFilter\""), std::string::npos)
            << forged << " left the catalogue page";
    }
    // Grid events for a column that cannot be sorted, and for rows never drawn.
    for (const char* argument : {"t3", "t99", "c0:99999", "c0:1 OR 1=1", "x", "t-1"})
        EXPECT_EQ(visitor.click("IWDBGrid1", {}, argument).status, 303) << argument;
    std::string log = debugLog();
    for (const char* handler : {"btnMyReservedClick", "btnMyLoansClick", "btnDelReserveClick",
                                "btnBookDetailsClick", "bntSQLClick"})
        EXPECT_EQ(log.find(handler), std::string::npos) << handler << " ran";

    // A post made on an older answer (back button, replay) runs nothing.
    Fields stale = visitor.tokens();
    EXPECT_EQ(visitor.click("btnFilter", {{"edFilter", "Zauber"}}).status, 303);
    Fields replay = stale;
    replay.insert(replay.end(), {{"_ev", "btnFilter"}, {"edFilter", "Veraltet"}});
    EXPECT_EQ(visitor.post(replay).status, 303);
    Fields otherPage = {{"_page", "99"},
                        {"_render", visitor.tokens()[1].second},
                        {"_ev", "btnFilter"},
                        {"edFilter", "Fremd"}};
    EXPECT_EQ(visitor.post(otherPage).status, 303);
    ASSERT_EQ(visitor.loadPage().status, 200);
    EXPECT_NE(visitor.html().find("ZAUBER"), std::string::npos);
    EXPECT_EQ(visitor.html().find("VERALTET"), std::string::npos);
    EXPECT_EQ(visitor.html().find("FREMD"), std::string::npos);
    EXPECT_EQ(count(debugLog(), "btnFilterClick ende"), 1);

    // Posts without a session, or with a session id nobody was given.
    for (const char* cookie : {"", "sid=0123456789abcdef0123456789abcdef", "sid=../../etc"}) {
        HttpVisitor stranger(product.port());
        stranger.setCookie(cookie);
        HttpAnswer answer = stranger.post(
            {{"_page", "1"}, {"_render", "1"}, {"_ev", "btnFilter"}, {"edFilter", "x"}});
        EXPECT_EQ(answer.status, 303) << cookie;
        EXPECT_EQ(answer.header("location"), "/") << cookie;
        EXPECT_EQ(answer.header("set-cookie"), "") << "a post starts no session";
        EXPECT_EQ(stranger
                      .request("POST", "/async", "_page=1&_render=1&_ev=edPasswort",
                               "application/x-www-form-urlencoded")
                      .status,
                  204);
    }
    EXPECT_EQ(count(debugLog(), "Create IWServerControllerBaseNewSession"), 1);
    expectSearchWorks(visitor);
}

}  // namespace
}  // namespace reliability
