// Page addresses of the product: a GET on a route's prefix opens a page in
// the visitor's session (a new one when there is none) and redirects to it.
#include <gtest/gtest.h>

#include "tests/web/app_fixture.h"

namespace webtest {
namespace {

class PageRoute : public AppFixture {
  protected:
    void SetUp() override {
        // /seite/<rest>: "zweite" opens the second page over the main page,
        // anything else leaves the visitor on the main page.
        app.addPageRoute("/seite/", [this](web::Session& session, std::string_view rest) {
            seen.emplace_back(rest);
            currentDuringRoute = web::Session::current() == &session;
            web::Form* main = session.backToMainForm();
            if (rest == "zweite") main->showNew<TestSecondForm>();
            if (rest == "fehler") throw std::runtime_error("Seite gibt es nicht");
        });
    }

    std::vector<std::string> seen;
    bool currentDuringRoute = false;
};

TEST_F(PageRoute, ANewVisitorGetsASessionWithTheMainFormAndThePageOnTop) {
    web::HttpResponse opened = browser.get("/seite/zweite");
    EXPECT_EQ(opened.status, 303);
    EXPECT_EQ(*opened.header("Location"), "/");
    ASSERT_NE(opened.header("Set-Cookie"), nullptr);
    EXPECT_EQ(events.newSessions, 1);
    EXPECT_TRUE(currentDuringRoute);
    EXPECT_EQ(seen, std::vector<std::string>{"zweite"});

    browser.get();
    EXPECT_NE(browser.html().find("Zweite Seite</span>"), std::string::npos);
    EXPECT_EQ(mainForm(browser).shows, 1) << "the main form was shown once when the session began";

    browser.click("btnBack");
    EXPECT_NE(browser.html().find("id=\"btnCount\""), std::string::npos);
    EXPECT_EQ(mainForm(browser).shows, 2);
}

TEST_F(PageRoute, AnExistingSessionKeepsItsStateAndGetsOnePageOverItsMainForm) {
    browser.get();
    browser.click("btnCount");
    browser.click("lnkSecond");
    EXPECT_EQ(browser.get("/seite/zweite").header("Set-Cookie"), nullptr);
    EXPECT_EQ(events.newSessions, 1);
    browser.get();
    EXPECT_NE(browser.html().find("Zweite Seite</span>"), std::string::npos);

    // One "zurück" leads to the main form: the earlier second page is gone.
    browser.click("btnBack");
    EXPECT_NE(browser.html().find("id=\"btnCount\""), std::string::npos);
    EXPECT_EQ(mainForm(browser).count, 1);
}

// A link on another site (Sec-Fetch-Site: cross-site) carries the visitor's
// cookie, but must not close what the visitor has open nor make the open
// page's next click stale: it gets a page with a link of our own instead.
TEST_F(PageRoute, AnotherSiteCannotChangeAnOpenSession) {
    browser.get();
    Fields clickCount = browser.tokens();
    clickCount.insert(clickCount.end(), {{"_ev", "btnCount"}, {"_arg", ""}});
    browser.fetchSite = "cross-site";
    struct Case {
        const char* target;
        const char* link;
    };
    for (const Case& c :
         {Case{"/seite/zweite?x=\"1\"", "/seite/zweite?x=&quot;1&quot;"}, Case{"/", "/"}}) {
        SCOPED_TRACE(c.target);
        web::HttpResponse answer = browser.get(c.target);
        EXPECT_EQ(answer.status, 200);
        EXPECT_NE(answer.body.find("<p>Sie kommen von einer anderen Website.</p><p><a href=\"" +
                                   std::string(c.link) + "\">Weiter zum Katalog</a>"),
                  std::string::npos)
            << answer.body;
        EXPECT_EQ(answer.header("Set-Cookie"), nullptr);
    }
    EXPECT_TRUE(seen.empty());
    browser.fetchSite = "same-origin";
    EXPECT_EQ(browser.post(clickCount).status, 303);
    EXPECT_EQ(mainForm(browser).count, 1) << "the open page's tokens are still current";

    webtest::InProcessBrowser newcomer(app);
    newcomer.fetchSite = "cross-site";
    EXPECT_EQ(newcomer.get("/seite/zweite").status, 303) << "no session to protect";
    EXPECT_EQ(seen, std::vector<std::string>{"zweite"});
}

TEST_F(PageRoute, AnAddressTheProductRefusesOrAFailingOpenLeavesTheMainForm) {
    browser.get();
    browser.click("lnkSecond");
    browser.get("/seite/unbekannt");
    browser.get();
    EXPECT_NE(browser.html().find("id=\"btnCount\""), std::string::npos);
    EXPECT_EQ(mainForm(browser).shows, 2);

    browser.get("/seite/fehler");
    browser.get();
    EXPECT_EQ(events.exceptions().size(), 1u);
    EXPECT_NE(browser.html().find("Seite gibt es nicht"), std::string::npos);
}

TEST_F(PageRoute, OnlyGetOpensAndOtherAddressesStayUnknown) {
    web::HttpRequest head;
    head.method = "HEAD";
    head.target = "/seite/zweite";
    EXPECT_EQ(app.handle(head).status, 405);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(browser.get("/andere/zweite").status, 404);
    EXPECT_EQ(browser.get("/seite").status, 404);
    EXPECT_EQ(events.newSessions, 0);
}

}  // namespace
}  // namespace webtest
