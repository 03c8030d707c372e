// The three ways a link is drawn: posting its click event, opening an
// address in a new tab, or as text only.
#include <gtest/gtest.h>

#include "tests/web/app_fixture.h"

namespace webtest {
namespace {

// lnkEvent and lnkAddress both register lnkClick while lnkText registers none, so a click count of
// zero after clicking lnkAddress shows that the address takes over that link's click.
class LinkForm : public web::Form {
  public:
    explicit LinkForm(web::Session& session) : web::Form(session) {
        lnkEvent = add<web::Link>("lnkEvent", "Ereignis");
        lnkEvent->onClick(this, &LinkForm::lnkClick);
        lnkAddress = add<web::Link>("lnkAddress", "Adresse");
        // The ampersand and quotes in the address let the test check that href escapes them as
        // &amp; and &quot;.
        lnkAddress->setAddress("https://www.example.org/?a=1&b=\"2\"");
        lnkAddress->onClick(this, &LinkForm::lnkClick);
        // The caption holds markup so the test can check that it is drawn as escaped text, not as
        // bold.
        lnkText = add<web::Link>("lnkText", "<b>nur Text</b>");
    }
    void lnkClick() { ++clicks; }

    web::Link* lnkEvent;
    web::Link* lnkAddress;
    web::Link* lnkText;
    int clicks = 0;
};

class LinkKinds : public AppFixture {
  protected:
    void SetUp() override {
        // The handler stores the LinkForm it shows on top of the main form, which gives the tests
        // direct access to its links and click counter.
        app.addPageRoute("/links", [this](web::Session& session, std::string_view) {
            page = &session.backToMainForm()->showNew<LinkForm>();
        });
        // The route answers with a redirect, so the second get() is what loads the page the route
        // opened.
        browser.get("/links");
        browser.get();
    }
    // The markup of one control's element.
    std::string element(const std::string& id) {
        // Finds the control's id attribute and walks back to the '<' that opens its tag; the
        // markup ends just before the next "</a>", or runs to the end of the page when there is
        // none.
        std::size_t start = browser.html().rfind('<', browser.html().find("id=\"" + id + "\""));
        return browser.html().substr(start, browser.html().find("</a>", start) - start);
    }
    LinkForm* page = nullptr;
};

TEST_F(LinkKinds, EachKindIsDrawnAsItsOwnElement) {
    EXPECT_NE(element("lnkEvent").find("href=\"#\""), std::string::npos);
    EXPECT_NE(element("lnkEvent").find("data-ev=\"lnkEvent\""), std::string::npos);

    std::string address = element("lnkAddress");
    EXPECT_NE(address.find("href=\"https://www.example.org/?a=1&amp;b=&quot;2&quot;\""),
              std::string::npos);
    EXPECT_NE(address.find("target=\"_blank\""), std::string::npos);
    EXPECT_NE(address.find("rel=\"noopener noreferrer\""), std::string::npos);
    // An address link carries no data-ev, so a click on it never posts an event to the server.
    EXPECT_EQ(address.find("data-ev"), std::string::npos);

    std::string text = element("lnkText");
    EXPECT_EQ(text.find("href"), std::string::npos);
    EXPECT_EQ(text.find("data-ev"), std::string::npos);
    EXPECT_NE(text.find("&lt;b&gt;nur Text&lt;/b&gt;"), std::string::npos);
}

TEST_F(LinkKinds, OnlyTheEventLinkRunsItsHandler) {
    browser.click("lnkAddress");
    browser.click("lnkText");
    EXPECT_EQ(page->clicks, 0);
    browser.click("lnkEvent");
    EXPECT_EQ(page->clicks, 1);
}

TEST_F(LinkKinds, ADisabledAddressLinkIsNoLink) {
    page->lnkAddress->setEnabled(false);
    // setEnabled only changes the server-side control, so the page must be fetched again to see
    // the redrawn element.
    browser.get();
    EXPECT_EQ(element("lnkAddress").find("href"), std::string::npos);
    EXPECT_NE(element("lnkAddress").find("aria-disabled=\"true\""), std::string::npos);
}

}  // namespace
}  // namespace webtest
