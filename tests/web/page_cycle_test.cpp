// A session's pages: the main form of a new visitor, opening and releasing
// pages, the error report, queued messages, cookies and pictures.
#include <gtest/gtest.h>

#include "tests/support/log_files.h"
#include "tests/web/app_fixture.h"

namespace webtest {
namespace {

// The fixture is used as it is: a fresh app, browser, event recorder and session registry for each
// test.
class PageCycle : public AppFixture {};

TEST_F(PageCycle, ANewVisitorGetsASessionWithItsMainForm) {
    web::HttpResponse page = browser.get();
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(events.newSessions, 1);
    EXPECT_EQ(mainForm(browser).shows, 1);
    // The very first answer carries the session cookie; dereferencing header() assumes it is
    // present.
    const std::string cookie = *page.header("Set-Cookie");
    EXPECT_NE(cookie.find("; Path=/; HttpOnly; SameSite=Lax"), std::string::npos);
    // A plain browser gets no Secure flag; the one built with true below gets "; Secure" in its
    // cookie.
    EXPECT_EQ(cookie.find("Secure"), std::string::npos);
    EXPECT_EQ(*page.header("Cache-Control"), "no-store");
    EXPECT_NE(page.header("Content-Security-Policy")->find("script-src 'self';"),
              std::string::npos);
    EXPECT_EQ(*page.header("X-Frame-Options"), "DENY");
    EXPECT_NE(page.body.find("<html lang=\"de\""), std::string::npos);

    browser.get();
    EXPECT_EQ(events.newSessions, 1) << "the cookie brings the visitor back to the session";
    // A returning visitor gets no Set-Cookie header at all, not even a repeated one.
    EXPECT_EQ(browser.get().header("Set-Cookie"), nullptr);

    InProcessBrowser secure(app, true);
    EXPECT_NE(secure.get().header("Set-Cookie")->find("; Secure"), std::string::npos);
    EXPECT_NE(secure.sessionId(), browser.sessionId());
    EXPECT_EQ(events.newSessions, 2);
    // Each browser has its own session, and the registry keeps both.
    EXPECT_EQ(registry.size(), 2u);
}

TEST_F(PageCycle, AnUnknownOrMalformedCookieStartsAFreshSession) {
    InProcessBrowser visitor(app);
    web::HttpRequest r;
    r.method = "GET";
    r.target = "/";
    // The request carries a session id the registry does not hold, so the answer must set a new
    // cookie instead of taking over the id it was sent.
    r.cookie = "sid=00000000000000000000000000000000; other=1";
    web::HttpResponse page = app.handle(r);
    ASSERT_NE(page.header("Set-Cookie"), nullptr);
    EXPECT_EQ(page.header("Set-Cookie")->find("sid=00000000000000000000000000000000"),
              std::string::npos);
}

TEST_F(PageCycle, AReleasedPageBringsBackThePageBeneathWithItsShowStep) {
    browser.get();
    // The second page opens above the main form, so the main form's show count stays at 1.
    browser.click("lnkSecond");
    EXPECT_NE(browser.html().find("Zweite Seite</span>"), std::string::npos);
    EXPECT_EQ(mainForm(browser).shows, 1);

    browser.click("btnCount");  // the main page's button is not on the current page
    EXPECT_EQ(mainForm(browser).count, 0);

    // Releasing the second page runs the main form's show step again, which makes the count 2, and
    // the trace shows the second form destroyed exactly once.
    browser.click("btnBack");
    EXPECT_NE(browser.html().find("id=\"btnCount\""), std::string::npos);
    EXPECT_EQ(mainForm(browser).shows, 2);
    auto trace = events.trace->lines();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "second form destroyed"), 1);
}

TEST_F(PageCycle, AnErrorInAHandlerIsReportedAndShownOnce) {
    browser.get();
    browser.click("btnThrow");
    // The reported exception is recorded as class name, a colon and the message.
    EXPECT_EQ(events.exceptions(), std::vector<std::string>{"Exception: Absichtlicher Fehler"});
    EXPECT_EQ(occurrences(browser.html(), "Absichtlicher Fehler"), 1);
    EXPECT_NE(browser.html().find("<div data-kind=\"box\">Absichtlicher Fehler</div>"),
              std::string::npos);
    browser.get();
    EXPECT_EQ(occurrences(browser.html(), "Absichtlicher Fehler"), 0) << "shown once, then gone";
}

TEST_F(PageCycle, AnErrorInTheRenderStepSkipsItsRestButThePageIsSent) {
    browser.get();
    // The flag is set on the live main form, so it takes effect in the render of the next request.
    mainForm(browser).throwInRender = true;
    web::HttpResponse page = browser.get();
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("id=\"grdRows\""), std::string::npos);
    EXPECT_EQ(occurrences(page.body, "Anzeige gescheitert"), 1);
    EXPECT_EQ(events.exceptions().back(), "std::runtime_error: Anzeige gescheitert");
}

TEST_F(PageCycle, AFailingReportStillShowsTheMessage) {
    // The report hook itself throws, yet the user still sees the original message once.
    events.throwInReport = true;
    browser.get();
    browser.click("btnThrow");
    EXPECT_EQ(occurrences(browser.html(), "Absichtlicher Fehler"), 1);
}

TEST_F(PageCycle, MessagesAreQueuedInOrderWithTheirLineBreaks) {
    browser.get();
    // btnMessages queues two boxes and a note; the line break in the first box is drawn as <br>,
    // and the three must appear in the order they were queued.
    browser.click("btnMessages");
    const std::string& html = browser.html();
    std::size_t first = html.find("<div data-kind=\"box\">Erste Zeile<br>Zweite Zeile</div>");
    std::size_t note = html.find("<div data-kind=\"note\">Ein Hinweis</div>");
    std::size_t second = html.find("<div data-kind=\"box\">Zweite Meldung</div>");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(note, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, note);
    EXPECT_LT(note, second);
}

TEST_F(PageCycle, PicturesAreServedToTheirOwnSessionOnly) {
    browser.get();
    std::smatch match;
    // The picture's address carries a v= version that the server also uses as its ETag.
    ASSERT_TRUE(std::regex_search(browser.html(), match,
                                  std::regex("src=\"(/img/1/imgLogo\\?v=[0-9a-f]+)\"")));
    web::HttpResponse picture = browser.get(match[1].str());
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(*picture.header("Content-Type"), "image/bmp");
    EXPECT_EQ(picture.body.substr(0, 2), "BM");
    // The current version may be cached for a year, while any other version must be revalidated.
    EXPECT_EQ(*picture.header("Cache-Control"), "private, max-age=31536000, immutable");
    EXPECT_EQ(*browser.get("/img/1/imgLogo?v=0").header("Cache-Control"), "no-cache, private");

    // A browser that holds the picture asks with its validator and gets no
    // bytes again; another picture's validator gets the picture.
    std::string etag = *picture.header("ETag");
    EXPECT_EQ(etag, "\"" + match[1].str().substr(match[1].str().find("v=") + 2) + "\"");
    web::HttpRequest revalidate;
    revalidate.method = "GET";
    revalidate.target = "/img/1/imgLogo";
    revalidate.host = "localhost";
    revalidate.peerAddress = "127.0.0.1";
    revalidate.cookie = browser.cookie();
    // An exact ETag and a weak form of it inside a list both get 304 with no body; an unrelated
    // tag gets 200 with the bytes.
    for (const auto& [held, status] : {std::pair{etag, 304}, std::pair{"W/" + etag + ", \"x\"", 304},
                                       std::pair{std::string("\"0000\""), 200}}) {
        revalidate.ifNoneMatch = held;
        web::HttpResponse answer = app.handle(revalidate);
        EXPECT_EQ(answer.status, status) << held;
        EXPECT_EQ(answer.body.empty(), status == 304) << held;
    }
    // A control that is not a picture, or a different number in the path, gives 404.
    EXPECT_EQ(browser.get("/img/1/edText").status, 404);
    EXPECT_EQ(browser.get("/img/9/imgLogo").status, 404);

    InProcessBrowser stranger(app);
    // The stranger has its own session, so the same picture address is unknown to it.
    EXPECT_EQ(stranger.get(match[1].str()).status, 404);
}

TEST_F(PageCycle, StaticFilesAreCachedAndCompressed) {
    std::smatch match;
    browser.get();
    ASSERT_TRUE(std::regex_search(browser.html(), match,
                                  std::regex("src=\"(/assets/app\\.js\\?v=[0-9a-f]+)\"")));
    web::HttpRequest r;
    r.method = "GET";
    r.target = match[1].str();
    // When gzip is offered the script is sent compressed; with no encoding offered it comes back
    // as readable text.
    r.acceptEncoding = "gzip, deflate, br";
    web::HttpResponse script = app.handle(r);
    EXPECT_EQ(*script.header("Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(*script.header("Content-Encoding"), "gzip");
    r.acceptEncoding = "";
    EXPECT_NE(app.handle(r).body.find("'use strict'"), std::string::npos);
    r.target = "/nothing";
    EXPECT_EQ(app.handle(r).status, 404);
    // An unknown path gives 404 and an unsupported method on a known one gives 405.
    r.method = "DELETE";
    r.target = "/";
    EXPECT_EQ(app.handle(r).status, 405);
}

TEST_F(PageCycle, ASessionThatCannotStartAnswers500AndIsNotKept) {
    // The main-form factory throws, so the session cannot start: the answer is 500, nothing stays
    // in the registry, and the framework log holds the message.
    factory = [](web::Session&) -> std::unique_ptr<web::Form> {
        throw std::runtime_error("kein Hauptformular");
    };
    EXPECT_EQ(browser.get().status, 500);
    EXPECT_EQ(registry.size(), 0u);
    EXPECT_NE(testsupport::frameworkLogText(folder / "framework.log").find("kein Hauptformular"),
              std::string::npos);
}

TEST_F(PageCycle, TheSessionLogNamesRequestsButNeverAFullSessionId) {
    browser.get();
    // The posted field's value must never reach session.log, and the log names a session only by
    // the first 8 characters of its id.
    browser.click("btnApply", "", {{"edSecret", "streng-geheim"}});
    std::string log = testsupport::frameworkLogText(folder / "session.log");
    std::string id = browser.sessionId();
    EXPECT_NE(log.find("Session " + id.substr(0, 8) + " started for 127.0.0.1"), std::string::npos);
    EXPECT_NE(log.find("Request " + id.substr(0, 8) + " POST /"), std::string::npos);
    EXPECT_EQ(log.find(id), std::string::npos);
    EXPECT_EQ(log.find("streng-geheim"), std::string::npos);
}

}  // namespace
}  // namespace webtest
