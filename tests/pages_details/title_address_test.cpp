// The permanent address of a title, /titel/<ID>: its details page over the
// catalogue page, in a new or in the visitor's own session.
#include <gtest/gtest.h>

#include "pages/book_data.h"
#include "pages/title_address.h"
#include "public_pages/web_address.h"
#include "tests/pages_details/page_fixture.h"
#include "tests/pages_details/page_html.h"

namespace pagetest {
namespace {

// titleIdOf accepts only plain decimal digits, leading zeros allowed, up to 2147483647, the
// largest signed 32-bit value; signs, spaces, trailing characters and 2147483648, one past that
// limit, give nullopt.
TEST(TitleAddress, TheIdIsAPositive32BitNumberInDigits) {
    EXPECT_EQ(pages::titleIdOf("1"), 1);
    EXPECT_EQ(pages::titleIdOf("0042"), 42);
    EXPECT_EQ(pages::titleIdOf("2147483647"), 2147483647);
    for (const char* invalid :
         {"", "0", "-1", "+1", " 1", "1 ", "1/", "1x", "x", "2147483648", "99999999999999999999"})
        EXPECT_EQ(pages::titleIdOf(invalid), std::nullopt) << invalid;
}

class TitleAddressPages : public PageFixture {
  protected:
    // Each test of this fixture registers the title address prefix, so its requests reach
    // openTitleAddress.
    void SetUp() override {
        app.addPageRoute(std::string(pages::kTitleAddressPrefix), pages::openTitleAddress);
    }
    // Opens the address in the browser and follows the redirect.
    void visit(const std::string& rest) {
        // The address answers 303, a redirect; the get without an address that follows loads the
        // page it points to.
        EXPECT_EQ(browser.get(std::string(pages::kTitleAddressPrefix) + rest).status, 303);
        browser.get();
    }
    bool onDetailsPage() { return currentPageAs<pages::TfrmBookdata>() != nullptr; }
};

TEST_F(TitleAddressPages, ANewVisitorGetsTheDetailsOverANewCataloguePage) {
    webtest::InProcessBrowser newcomer(app);
    EXPECT_EQ(newcomer.get("/titel/1").status, 303);
    newcomer.get();
    EXPECT_EQ(elementText(newcomer.html(), "IWDBEdit1"), "Die Straße der Bäume");
    EXPECT_NE(newcomer.sessionId(), browser.sessionId());

    newcomer.click("IWButton1");
    EXPECT_NE(newcomer.html().find("id=\"btnDetails\""), std::string::npos);
}

// Opening titles 1 and then 3 from an open details page of title 2 replaces what that page shows;
// one click on IWButton1 then lands on the catalogue, so no details pages stacked up.
TEST_F(TitleAddressPages, AnExistingSessionGetsOneDetailsPageOverItsCataloguePage) {
    openDetails(2);
    visit("1");
    EXPECT_EQ(userSession().BookID, 1);
    EXPECT_EQ(elementText(browser.html(), "IWDBEdit1"), "Die Straße der Bäume");
    visit("3");
    EXPECT_EQ(elementText(browser.html(), "IWDBEdit1"), "Titel 003");

    browser.click("IWButton1");
    EXPECT_FALSE(onDetailsPage());
    EXPECT_NE(browser.html().find("id=\"btnDetails\""), std::string::npos);
}

TEST_F(TitleAddressPages, AnInvalidIdShowsTheCataloguePage) {
    userSession().BookID = 5;
    // 4294967297 is 2 to the 32nd plus 1, so an id cut to 32 bits would read as 1; here it must be
    // refused like the others, leaving BookID at 5.
    for (const char* rest : {"0", "-1", "abc", "4294967297", ""}) {
        SCOPED_TRACE(rest);
        openDetails(5);
        visit(rest);
        EXPECT_FALSE(onDetailsPage());
        EXPECT_EQ(userSession().BookID, 5);
    }
}

TEST(BrowserAddress, OnlyWebAddressesOpenInTheBrowser) {
    EXPECT_EQ(public_pages::browserAddressOf("https://a.example/x"), "https://a.example/x");
    EXPECT_EQ(public_pages::browserAddressOf("HTTP://A.example"), "HTTP://A.example");
    EXPECT_EQ(public_pages::browserAddressOf("www.example.org"), "https://www.example.org");
    EXPECT_EQ(public_pages::browserAddressOf(" www.example.org\r\n"), "https://www.example.org");
    for (const char* other : {"", "   ", "example.org", "ftp://example.org", "javascript:alert(1)",
                              "data:text/html,x", "https://", "http:///pfad", "https://a b",
                              "www.a\tb", "mailto:a@example.org", "\\\\server\\freigabe"})
        EXPECT_EQ(public_pages::browserAddressOf(other), std::nullopt) << other;
}

}  // namespace
}  // namespace pagetest
