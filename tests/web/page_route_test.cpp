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
