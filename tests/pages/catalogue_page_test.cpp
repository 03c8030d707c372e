// The catalogue page's own steps: creation with its error capture, show,
// render (message box, default sort, free-text captions, memo line), and the
// ways to the details page.
#include <regex>

#include "pages/book_data.h"
#include "tests/pages/page_fixture.h"
#include "web/controls/data_grid.h"
#include "web/controls/image.h"
#include "web/controls/memo.h"
#include "web/page/session.h"

namespace pagetest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The tail of the debug log message after the database path, with "\n\r" line breaks; the shown
// message has "\n" only.
const char* const kNotFound =
    " nicht gefunden.\n\rBitte pr\u00fcfen Sie, ob in der Datei settings.ini im "
    "Installationsverzeichnis\n\rvon Tamrix_WEB der korrekte Pfad zur Datenbank angegeben ist.\n\r";

// Takes the first opening tag that has this id and reads it as disabled if it carries " disabled"
// or aria-disabled="true". A missing tag counts as not disabled. The id goes into the regex
// unescaped.
bool isDisabled(const std::string& html, const std::string& id) {
    std::regex tag("<[a-z]+ [^>]*id=\"" + id + "\"[^>]*>");
    std::smatch match;
    if (!std::regex_search(html, match, tag)) return false;
    return match.str().find(" disabled") != std::string::npos ||
           match.str().find("aria-disabled=\"true\"") != std::string::npos;
}

TEST_F(PageTest, FreshSessionLogsItsStepsAndShowsAnEmptyList) {
    std::vector<std::string> log = app->debugLog();
    // Earlier log lines come from the fixture's setup; only the lines from the new session on are
    // compared.
    auto start = std::find(log.begin(), log.end(), "Create IWServerControllerBaseNewSession");
    ASSERT_NE(start, log.end());
    std::string db = app->databasePath();
    // The database path appears twice and Host is empty, as the settings name no host for the
    // embedded file.
    EXPECT_EQ(std::vector<std::string>(start, log.end()),
              (std::vector<std::string>{
                  "Create IWServerControllerBaseNewSession",
                  "Ready IWServerControllerBaseNewSession", "IWAppFormCreate",
                  "Verbinde zur Datenbank: - DataBase: " + db + " - DBName: " + db + " - Host: ",
                  "ZConnection1BeforeConnect", "ZConnection1AfterConnect", "IWAppFormShow",
                  "IWAppFormRender"}));

    const std::string& html = browser->html();
    EXPECT_TRUE(shownMessages(html).empty());
    // No query runs until a filter is chosen; the memo holds the default WHERE with an empty
    // pattern.
    EXPECT_FALSE(page().ZQuery1.isOpen());
    EXPECT_EQ(page().IWMemo1->text(), "WHERE Upper(b.Title) LIKE '%%'");
    EXPECT_EQ(user().Sortierfeld, "b.Title");
    EXPECT_EQ(user().Sortierfolge, " ASC");
    EXPECT_EQ(user().UserID, 0);
    EXPECT_THAT(html, HasSubstr(">Standort<"));
    EXPECT_THAT(html, HasSubstr(">Signatur<"));
    EXPECT_THAT(html, HasSubstr(">Bemerkung<"));
    EXPECT_THAT(html, HasSubstr(">nicht angemeldet<"));
    // Nobody is logged in, so the loan and reservation controls are disabled while filter, SQL,
    // login and start stay usable.
    for (const char* id : {"btnMyLoans", "btnMyReserved", "btnReserve", "btnDelReserve", "IWLink1"})
        EXPECT_TRUE(isDisabled(html, id)) << id;
    for (const char* id : {"btnFilter", "bntSQL", "btnLogin", "btnStart"})
        EXPECT_FALSE(isDisabled(html, id)) << id;
    EXPECT_EQ(page().IWImage1->hasPicture(), true);
    EXPECT_FALSE(page().bError);
}

TEST(CataloguePageDebug, OnShowsAnEmptyMessageBoxAtEveryRenderingButLowerCaseOnDoesNot) {
    // Only the exact "ON" shows the empty box, both at the first rendering and after a filter
    // click; "on" shows nothing.
    for (const char* debug : {"ON", "on"}) {
        CatalogueApp app({.debug = debug});
        auto browser = app.newBrowser();
        browser->get("/");
        bool on = std::string(debug) == "ON";
        std::vector<ShownMessage> expected;
        if (on) expected.push_back({"box", ""});
        EXPECT_EQ(shownMessages(browser->html()), expected) << debug;
        browser->click("btnFilter", "", {{"edFilter", "Titel"}});
        EXPECT_EQ(shownMessages(browser->html()), expected) << debug;
    }
}

TEST(CataloguePageErrors, MissingDatabaseIsShownOnceWithItsPathThenTheSettingsReadFails) {
    CatalogueApp app({.missingDatabase = true});
    auto browser = app.newBrowser();
    browser->get("/");
    std::string path = (app.folder / "fehlt.fdb").string();

    std::vector<std::string> log = app.debugLog();
    auto collected = std::find_if(log.begin(), log.end(), [](const std::string& text) {
        // rfind at 0 compared with 0 is a prefix test.
        return text.rfind("\n\rDie Datenbank wurde unter ", 0) == 0;
    });
    ASSERT_NE(collected, log.end());
    EXPECT_EQ(collected->rfind("\n\rDie Datenbank wurde unter " + path + kNotFound, 0), 0u)
        << *collected;
    // The collected text is longer than path plus kNotFound, so more is appended after it.
    EXPECT_GT(collected->size(),
              std::string("\n\rDie Datenbank wurde unter " + path + kNotFound).size());
    // In the log, the connect line and BeforeConnect come just before the collected text.
    EXPECT_EQ(*(collected - 1), "ZConnection1BeforeConnect");
    EXPECT_THAT(*(collected - 2), HasSubstr("Verbinde zur Datenbank: - DataBase: " + path));

    // The collected text first, then the error of the settings read, which
    // tried to connect again.
    std::vector<ShownMessage> shown = shownMessages(browser->html());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text.rfind(
                  "\nDie Datenbank wurde unter " + path + " nicht gefunden.\nBitte pr", 0),
              0u);
    EXPECT_NE(shown[1].text, shown[0].text);
    EXPECT_TRUE(app.page(*browser).bError);
    // Only one "Exception = " line appears, though two messages are shown.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& t) { return t.rfind("Exception = ", 0) == 0; }),
              1);
}

TEST(CataloguePageErrors, MissingLogoIsReportedOnceAndThePageStillWorks) {
    CatalogueApp app({.missingLogo = true});
    auto browser = app.newBrowser();
    browser->get("/");
    std::vector<ShownMessage> shown = shownMessages(browser->html());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_THAT(shown[0].text, HasSubstr("Die Datenbank wurde unter " + app.databasePath()));
    // The one message names both the database path and logo.jpg.
    EXPECT_THAT(shown[0].text, HasSubstr("logo.jpg"));
    EXPECT_FALSE(app.page(*browser).IWImage1->hasPicture());

    // The connection opens with the first query all the same; later
    // renderings show an empty box.
    browser->click("btnFilter", "", {{"edFilter", "Titel 00"}});
    EXPECT_EQ(shownMessages(browser->html()), (std::vector<ShownMessage>{{"box", ""}}));
    // The filter "Titel 00" matches the books with IDs 3 to 9.
    EXPECT_EQ(resultIds(app.page(*browser)), (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
    EXPECT_THAT(browser->html(), HasSubstr(">nicht angemeldet<"));
}

TEST_F(PageTest, FreeTextCaptionsAreReadAtEveryRenderingAndPutInAsMarkup) {
    // The caption markup is kept as it is in the HTML; a NULL caption gives an empty title.
    app->catalogue.executeAsOwner("UPDATE settings SET FT1NAME = '<b>Ort</b>', FT2NAME = NULL");
    browser->get("/");
    EXPECT_EQ(page().IWDBGrid1->column(9).title(), "<b>Ort</b>");
    EXPECT_EQ(page().IWDBGrid1->column(10).title(), "");
    EXPECT_THAT(browser->html(), HasSubstr("<b>Ort</b>"));

    // With no settings row, all three free-text columns (9, 10, 11) have empty titles.
    app->catalogue.executeAsOwner("DELETE FROM settings");
    browser->get("/");
    for (int column : {9, 10, 11})
        EXPECT_EQ(page().IWDBGrid1->column(column).title(), "") << column;
}

TEST_F(PageTest, TitleClickNamesTheRowAndOpensTheDetailsPage) {
    click("bntSQL", {{"IWMemo1", "WHERE b.ID >= 3"}});
    // The row is set to 27 inside a request; the following get renders that state.
    inRequest([](pages::TfrmBuchliste& p) { p.ZQuery1.moveTo(27); });
    browser->get("/");
    int id = page().ZQuery1.fieldByName("ID").asInteger();
    size_t mark = app->logMark();
    // "c0:" plus the row's ID names a click in column 0; it sets BookID and leaves the current row
    // at 27.
    click("IWDBGrid1", {}, "c0:" + std::to_string(id));
    EXPECT_EQ(user().BookID, id);
    EXPECT_EQ(page().ZQuery1.recNo(), 27);
    EXPECT_NE(dynamic_cast<pages::TfrmBookdata*>(app->sessionOf(*browser)->activeForm()), nullptr);
    std::vector<std::string> log = app->logSince(mark);
    EXPECT_NE(std::find(log.begin(), log.end(), "btnBookDetailsClick"), log.end());
}

TEST_F(PageTest, TitleClickOnAnIdNoLongerListedKeepsTheCurrentRow) {
    click("bntSQL", {{"IWMemo1", "WHERE b.ID <= 10"}});
    inRequest([](pages::TfrmBuchliste& p) {
        p.ZQuery1.moveTo(4);
        // 4711 is not among the IDs up to 10, so the row stays at 4 and BookID is that row's ID.
        p.IWDBGrid1Columns0Click(p.IWDBGrid1->column(0), "4711");
    });
    EXPECT_EQ(page().ZQuery1.recNo(), 4);
    EXPECT_EQ(user().BookID, page().ZQuery1.fieldByName("ID").asInteger());
}

TEST_F(PageTest, DetailsButtonKeepsBookIdAndOpensTheDetailsPage) {
    click("btnFilter", {{"edFilter", "Titel 01"}});
    // The filter "Titel 01" leaves the row with ID 10 current; the details button keeps that
    // BookID.
    EXPECT_EQ(user().BookID, 10);
    click("btnBookDetails");
    EXPECT_EQ(user().BookID, 10);
    EXPECT_NE(dynamic_cast<pages::TfrmBookdata*>(app->sessionOf(*browser)->activeForm()), nullptr);
}

}  // namespace
}  // namespace pagetest
