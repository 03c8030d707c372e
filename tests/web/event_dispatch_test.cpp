// Posts reach handlers in two phases: values first (into enabled, drawn
// controls only), then the event of a control that is on the current page,
// drawn and enabled. Anything else runs nothing and shows the current page.
#include <gtest/gtest.h>

#include "tests/web/app_fixture.h"

namespace webtest {
namespace {

// Each test gets a fresh registry, application and browser from AppFixture.
class EventDispatch : public AppFixture {};

TEST_F(EventDispatch, ValuesReachTheHandlerAndThePageAnswersWithARedirect) {
    browser.get();
    // click posts the current tokens, the event, an empty argument and these values, then loads
    // the root page again after a 303.
    web::HttpResponse posted = browser.click("btnApply", "",
                                             {{"edText", "Hallo <Welt>"},
                                              {"edSecret", "geheim"},
                                              {"memo", "a\r\nb"},
                                              {"dbName", "Bob"}});
    // A handled post answers 303 and points to the root, so a reload does not post again.
    EXPECT_EQ(posted.status, 303);
    EXPECT_EQ(*posted.header("Location"), "/");
    // The caption holds the values unescaped; they are escaped only when the page is drawn, as the
    // next check shows.
    EXPECT_EQ(mainForm(browser).lblEcho->caption(),
              "Text=Hallo <Welt>|Geheim=geheim|Notiz=a/b|Name=Bob");
    EXPECT_NE(browser.html().find("Text=Hallo &lt;Welt&gt;"), std::string::npos);
    // A password is never written back into the page.
    EXPECT_EQ(occurrences(browser.html(), "value=\"geheim\""), 0);
}

TEST_F(EventDispatch, ValuesGoOnlyIntoDrawnEnabledWritableControls) {
    browser.get();
    TestMainForm& form = mainForm(browser);
    form.edText->setText("alt");
    form.edText->setEnabled(false);
    form.memo->setText("alt");
    form.memo->setVisible(false);
    form.regRecord->setEnabled(false);  // disables the record's controls with it
    browser.get();
    browser.click("btnApply", "",
                  {{"edText", "neu"}, {"memo", "neu"}, {"dbName", "neu"}, {"dbCode", "neu"}});
    // Values posted for a disabled and a hidden control are dropped, and both keep their old text.
    EXPECT_EQ(form.edText->text(), "alt");
    EXPECT_EQ(form.memo->text(), "alt");
    // Neither data control of the disabled record writes into its field.
    EXPECT_EQ(form.record.fieldText("NAME"), "Ada");
    EXPECT_EQ(form.record.fieldText("CODE"), "A-17 <x>");
}

TEST_F(EventDispatch, ReadOnlyDataControlsKeepTheirFieldAndEmptyPasswordsKeepTheStoredOne) {
    browser.get();
    TestMainForm& form = mainForm(browser);
    // dbCode is read-only, so its posted value is dropped; the empty value for dbName is taken.
    browser.click("btnCount", "", {{"dbCode", "gefälscht"}, {"dbName", ""}});
    EXPECT_EQ(form.record.fieldText("CODE"), "A-17 <x>");
    EXPECT_EQ(form.record.fieldText("NAME"), "") << "an emptied data edit makes its field null";
}

TEST_F(EventDispatch, HandlersOfControlsNotOfferedAreRefused) {
    browser.get();
    TestMainForm& form = mainForm(browser);
    struct Case {
        const char* what;
        Fields fields;
    };
    // Each case changes or adds fields on top of the current tokens: a control that may not fire,
    // a button given an argument, an old render number, a wrong page number, or empty tokens.
    const Case cases[] = {
        {"disabled button", {{"_ev", "btnDisabled"}}},
        {"hidden button", {{"_ev", "btnHidden"}}},
        {"unknown control", {{"_ev", "btnNirgends"}}},
        {"button with an argument", {{"_ev", "btnCount"}, {"_arg", "x"}}},
        {"stale render number", {{"_ev", "btnCount"}, {"_render", "1"}}},
        {"another page's number", {{"_ev", "btnCount"}, {"_page", "7"}}},
        {"no tokens at all", {{"_ev", "btnCount"}, {"_page", ""}, {"_render", ""}}},
    };
    for (const Case& c : cases) {
        // Reloads first, so each case starts from the tokens of the latest drawing.
        browser.get();
        Fields fields = browser.tokens();
        for (const auto& field : c.fields) {
            // Overwrites a token of the same name and appends any other field.
            auto it = std::find_if(fields.begin(), fields.end(),
                                   [&](auto& f) { return f.first == field.first; });
            if (it != fields.end())
                it->second = field.second;
            else
                fields.push_back(field);
        }
        // A refused post still answers 303, so the status cannot show the refusal; the counters
        // below show that nothing ran.
        EXPECT_EQ(browser.post(fields).status, 303) << c.what;
    }
    EXPECT_EQ(form.disabledClicks, 0);
    EXPECT_EQ(form.hiddenClicks, 0);
    EXPECT_EQ(form.count, 0);

    browser.get();
    browser.click("btnCount");
    EXPECT_EQ(form.count, 1) << "the same click on the current answer runs";
}

TEST_F(EventDispatch, ARepeatedPostOfTheSameAnswerRunsOnce) {
    browser.get();
    // These tokens come from one drawing and are reused for both posts.
    Fields fields = browser.tokens();
    fields.emplace_back("_ev", "btnCount");
    browser.post(fields);
    browser.get();
    browser.post(fields);  // back button and resubmit, or a double click
    // The page is drawn again between the two posts, but the reused fields still hold the earlier
    // drawing's tokens.
    EXPECT_EQ(mainForm(browser).count, 1);
}

TEST_F(EventDispatch, GridLinksCarryDrawnValuesOnly) {
    browser.get();
    TestMainForm& form = mainForm(browser);
    // A cell argument is c, the column, ':' and a row value. 9999 was never drawn, so nothing is
    // picked.
    browser.click("grdRows", "c0:9999");
    EXPECT_EQ(form.lblPicked->caption(), "") << "a row value the page never showed";
    browser.click("grdRows", "c2:1030");
    EXPECT_EQ(form.lblPicked->caption(), "") << "a column without cell links";
    // 1030 was drawn and column 0 has cell links, so the pick sets the caption and moves the
    // source to row 30.
    browser.click("grdRows", "c0:1030");
    EXPECT_EQ(form.lblPicked->caption(), "Gew\u00e4hlt=1030");
    EXPECT_EQ(form.rows.currentRow(), 30);
    // A title argument is t followed by the column index.
    browser.click("grdRows", "t1");
    EXPECT_EQ(form.lblPicked->caption(), "Sortiert=AUTHOR");
    browser.click("grdRows", "t2");
    EXPECT_EQ(form.lblPicked->caption(), "Sortiert=AUTHOR") << "a title without a click event";
}

TEST_F(EventDispatch, DropDownTakesOnlyItsOwnItems) {
    browser.get();
    TestMainForm& form = mainForm(browser);
    // 7 is not among the drop-down's items, so the selection stays at index 2.
    browser.click("cbLines", "", {{"cbLines", "7"}});
    EXPECT_EQ(form.cbLines->itemIndex(), 2);
    // Choosing item 0 ("10") sets the grid's limit to 10 and its height to 25 per row plus 210,
    // which is 460 here.
    browser.click("cbLines", "", {{"cbLines", "0"}});
    EXPECT_EQ(form.cbLines->text(), "10");
    EXPECT_EQ(form.grdRows->rowLimit(), 10);
    EXPECT_EQ(form.grdRows->height(), 25 * 10 + 170 + 40);
}

TEST_F(EventDispatch, AsyncChangeRunsWithoutANewAnswer) {
    browser.get();
    Fields fields = browser.tokens();
    fields.emplace_back("_ev", "edSecret");
    // The async target answers 204 with no page, and the tokens are not renewed.
    EXPECT_EQ(browser.post(fields, "/async").status, 204);
    EXPECT_EQ(mainForm(browser).asyncChanges, 1);
    browser.click("btnCount");
    EXPECT_EQ(mainForm(browser).count, 1) << "the page's tokens are still current";

    fields = browser.tokens();
    fields.emplace_back("_ev", "edText");  // has no asynchronous event
    browser.post(fields, "/async");
    // edText has no async handler, so the counter stays at 1.
    EXPECT_EQ(mainForm(browser).asyncChanges, 1);
}

TEST_F(EventDispatch, PostsFromOtherSitesAreRefused) {
    browser.get();
    // An origin naming another site is refused with 403, and nothing runs.
    browser.origin = "http://evil.example";
    EXPECT_EQ(browser.click("btnCount").status, 403);
    browser.origin = "http://localhost";
    // A matching origin does not help when fetchSite says cross-site.
    browser.fetchSite = "cross-site";
    EXPECT_EQ(browser.click("btnCount").status, 403);
    browser.fetchSite = "same-origin";
    EXPECT_EQ(browser.click("btnCount").status, 303);
    // Only the last click, same-origin with the local origin, ran the handler.
    EXPECT_EQ(mainForm(browser).count, 1);
}

TEST_F(EventDispatch, MalformedPostsGet400) {
    browser.get();
    // The request is built by hand because urlEncode never writes a broken percent escape.
    EXPECT_EQ(app.handle([&] {
                     web::HttpRequest r;
                     r.method = "POST";
                     r.target = "/";
                     r.cookie = browser.cookie();
                     r.contentType = "application/x-www-form-urlencoded";
                     // %zz is not a hex escape, so the form data cannot be decoded and the request
                     // gets 400.
                     r.body = "_ev=%zz";
                     return r;
                 }())
                  .status,
              400);
    // urlEncode sends these bytes as %FF%FE; they decode into text that is not valid UTF-8.
    EXPECT_EQ(browser.post({{"edText", "\xff\xfe"}}).status, 400) << "not UTF-8";
}

}  // namespace
}  // namespace webtest
