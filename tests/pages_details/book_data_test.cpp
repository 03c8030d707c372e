// The details page of a title on a real catalogue: what it shows, what it
// writes to the debug log, its cover picture and its web link.
#include <gtest/gtest.h>

#include "common/picture.h"
#include "pages/book_data.h"
#include "pages/cover_image.h"
#include "tests/pages_details/page_fixture.h"
#include "tests/pages_details/page_html.h"
#include "tests/pages_details/test_pictures.h"
#include "web/controls/image.h"
#include "web/controls/link.h"

namespace pagetest {
namespace {

// Prefix of the details page's debug-log texts.
const std::string kDetails = "IWAppFormRender-BookData";

class BookData : public PageFixture {
  protected:
    const std::string& html() const { return browser.html(); }
    // The element's text as it stands in the HTML, so entities stay escaped.
    std::string shown(const std::string& id) const { return elementText(html(), id); }
    pages::TfrmBookdata& page() { return *currentPageAs<pages::TfrmBookdata>(); }
    // Asks the image control itself rather than the HTML.
    bool hasCover() { return page().IWImage2->hasPicture(); }
    // The cover as the browser fetches it from the session's own address.
    web::HttpResponse fetchCover() {
        // With no src attribute in the tag, a 404 with empty parts is returned without any
        // request.
        std::string tag = elementTag(html(), "IWImage2");
        std::size_t src = tag.find("src=\"");
        if (src == std::string::npos) return {404, {}, {}};
        // The offset 5 skips `src="`. The path runs up to the next quote.
        return browser.get(tag.substr(src + 5, tag.find('"', src + 5) - src - 5));
    }
};

TEST_F(BookData, RenderingLogsEveryStepInOrderWithTheFullStatement) {
    // A picture under key 1 is stored so that the image steps show up in the log.
    catalogue.executeAsOwner("INSERT INTO Images (ID, IMAGE) VALUES (1, ?)",
                             {db::Bytes{jpegPicture(40, 60)}});
    size_t mark = logMark();
    openDetails(1);

    // The reader splits the statement line at its CR LF pairs: keep the
    // heads of the page's own lines.
    std::vector<std::string> lines = logSince(mark);
    std::vector<std::string> texts;
    // rfind with position 0 is a prefix test. Only the page's own entries and the data-change
    // event are kept.
    for (const std::string& line : lines)
        if (line.rfind("IWAppForm", 0) == 0 || line.rfind("DSBookData", 0) == 0)
            texts.push_back(line);
    // Expected order: the settings query, building the SQL, reading BookID, then the open. The
    // statement line's head follows, then the data-change event fired during the open, then
    // "opened", the three image steps and the closing entry.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "IWAppFormCreate-BookData",
                         kDetails,
                         kDetails + " qrySettings open",
                         kDetails + " qryBookData create SQL",
                         kDetails + " lese userSession.BookID",
                         kDetails + " qryBookData open",
                         kDetails + " qryBookData open\n\rSELECT",
                         "DSBookDataDataChange",
                         kDetails + " qryBookData opened",
                         kDetails + " lade image",
                         kDetails + " image gefunden",
                         kDetails + " image loadFromStream",
                         kDetails + " beendet",
                     }));
    // The raw log holds the whole statement with its CR LF pairs and a trailing blank line. The
    // BookID 1 appears in it as a literal.
    EXPECT_NE(
        rawLog().find(": " + kDetails +
                      " qryBookData open\n\r"
                      "SELECT\r\n"
                      "  b.*,\r\n"
                      "  coalesce(a.LastName,'') ||', '|| coalesce(a.Firstname,'') AS "
                      "Authorname,\r\n"
                      "  coalesce(r.LastName,'') ||', '|| coalesce(r.firstname,'') as "
                      "readerName,\r\n"
                      "  coalesce(p.name,'') ||','|| coalesce(p.city,'') as publishername,\r\n"
                      "  coalesce(mt.KeyName,'') ||','|| coalesce(mt.Description,'') as "
                      "MediaTypeName\r\n"
                      "FROM books b\r\n"
                      "LEFT OUTER JOIN Authors a ON (b.Authorid = a.id)\r\n"
                      "LEFT OUTER JOIN readers r ON (b.readerid = r.id)\r\n"
                      "LEFT OUTER JOIN publishers p on (b.publisherid=p.id)\r\n"
                      "LEFT OUTER JOIN MediaTypes mt on (b.mediatype=mt.id)\r\n"
                      "where b.id=1\r\n\r\n"),
        std::string::npos);
}

TEST_F(BookData, ShowsTheTitlesValuesInGermanFormAsPlainText) {
    // The keywords carry markup, an ampersand and quotes, to show that they are escaped as text.
    catalogue.executeAsOwner("UPDATE books SET EDITION = ?, KEYWORDS = ? WHERE ID = 1",
                             {std::string("2. Auflage"), std::string("<b>fett</b> & \"zitiert\"")});
    openDetails(1);
    EXPECT_EQ(shown("IWDBEdit1"), "Die Straße der Bäume");
    EXPECT_EQ(shown("IWDBEdit2"), "Müller, Jürgen");
    // <, > and & become entities, while the double quotes stay as they are in the element's text.
    EXPECT_EQ(shown("IWDBEdit3"), "&lt;b&gt;fett&lt;/b&gt; &amp; \"zitiert\"");
    EXPECT_EQ(shown("IWDBEdit4"), "T000001");
    EXPECT_EQ(shown("IWDBEdit5"), "9783161484100");
    EXPECT_EQ(shown("IWDBEdit15"), "B,Buch");
    // The decimal value is shown with a comma, and the date below as day.month.year.
    EXPECT_EQ(shown("IWDBEdit7"), "12,5");
    EXPECT_EQ(shown("IWDBEdit8"), "2. Auflage");
    EXPECT_EQ(shown("IWDBEdit9"), "Verlag am Fluss,Köln");
    EXPECT_EQ(shown("IWDBEdit6"), "Regal 4");
    EXPECT_EQ(shown("IWDBEdit12"), "Schäfer, Anna");
    EXPECT_EQ(shown("IWDBEdit13"), "24.03.2024");
    // Only the start of the review is compared.
    EXPECT_EQ(shown("dbMemoReview").rfind("Äpfel, Öfen und Grüße aus der Straße.", 0), 0u);
    EXPECT_EQ(shown("lblFT1"), "Standort");
    EXPECT_EQ(shown("lblFT2"), "Signatur");
    EXPECT_EQ(shown("lblFT3"), "Bemerkung");
    EXPECT_EQ(shown("lblReader"), "ausgeliehen an:");
    // Each of these read-only fields renders as a div, not as an input.
    for (const char* id : {"IWDBEdit1", "IWDBEdit13", "dbMemoReview"})
        EXPECT_EQ(elementTag(html(), id).rfind("<div", 0), 0u) << "read-only text: " << id;
}

TEST_F(BookData, ATitleWithoutRelationsShowsTheBareSeparators) {
    openDetails(2);
    EXPECT_EQ(shown("IWDBEdit1"), "Ohne Verbindungen");
    // With every coalesce falling back to '', only the literal separators remain: ", " or ",".
    EXPECT_EQ(shown("IWDBEdit2"), ", ");
    EXPECT_EQ(shown("IWDBEdit9"), ",");
    EXPECT_EQ(shown("IWDBEdit15"), ",");
    EXPECT_EQ(shown("IWDBEdit12"), ", ");
    EXPECT_EQ(shown("IWDBEdit7"), "");
    EXPECT_EQ(shown("IWLink1"), "");
}

TEST_F(BookData, NoTitleLeavesEverythingEmptyButTheCaptions) {
    // 0 and 4711 are both taken as ids with no row in books.
    for (int bookId : {0, 4711}) {
        SCOPED_TRACE(bookId);
        size_t mark = logMark();
        openDetails(bookId);
        for (const char* id : {"IWDBEdit1", "IWDBEdit2", "IWDBEdit9", "IWDBEdit12", "IWDBEdit13",
                               "IWLink1", "dbMemoReview"})
            EXPECT_EQ(shown(id), "") << id;
        EXPECT_EQ(shown("lblFT1"), "Standort");
        EXPECT_FALSE(hasCover());
        std::vector<std::string> lines = logSince(mark);
        // With no row, no image step runs, and the log still ends with "beendet".
        EXPECT_EQ(std::count(lines.begin(), lines.end(), kDetails + " lade image"), 0);
        EXPECT_EQ(lines.back(), kDetails + " beendet");
        // IWButton1 leads back to the host page, so the next openDetails can click btnDetails
        // again.
        browser.click("IWButton1");
    }
}

TEST_F(BookData, WithoutSettingsRowsTheCaptionsAreEmpty) {
    // Without a settings row, the captions get no text, while the title's own values still show.
    catalogue.executeAsOwner("DELETE FROM settings");
    openDetails(1);
    EXPECT_EQ(shown("lblFT1"), "");
    EXPECT_EQ(shown("lblFT2"), "");
    EXPECT_EQ(shown("lblFT3"), "");
    EXPECT_EQ(shown("IWDBEdit1"), "Die Straße der Bäume");
}

TEST_F(BookData, OnlyAPositiveImageKeyWithARowRunsThePictureSteps) {
    struct Case {
        const char* imageId;
        bool statement;
    };
    // A picture does exist under key 0, yet key 0 must still not run the picture steps.
    catalogue.executeAsOwner("INSERT INTO Images (ID, IMAGE) VALUES (0, ?)",
                             {db::Bytes{jpegPicture(8, 8)}});
    // NULL, 0 and -3 run no image statement at all. 999 runs it but finds no row, so "image
    // gefunden" never appears.
    for (Case c : {Case{"NULL", false}, Case{"0", false}, Case{"-3", false}, Case{"999", true}}) {
        SCOPED_TRACE(c.imageId);
        catalogue.executeAsOwner(std::string("UPDATE books SET IMAGEID = ") + c.imageId +
                                 " WHERE ID = 2");
        size_t mark = logMark();
        openDetails(2);
        std::vector<std::string> lines = logSince(mark);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), kDetails + " lade image"),
                  c.statement ? 1 : 0);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), kDetails + " image gefunden"), 0);
        EXPECT_FALSE(hasCover());
        // With no picture, the image control renders as a div.
        EXPECT_EQ(elementTag(html(), "IWImage2").substr(0, 4), "<div");
        browser.click("IWButton1");
    }
}

TEST_F(BookData, ACoverIsShownAsJpegFromJpegOrBitmapDataAndOtherwiseNot) {
    struct Case {
        const char* name;
        std::string bytes;
        int shownWidth;  // 0: no picture
    };
    std::string jpeg = jpegPicture(170, 240);
    // "Bitmap ohne Ende" keeps 300 bytes: the 54-byte header plus 246 bytes of pixels.
    std::vector<Case> cases = {
        {"JPEG", jpeg, 170},
        {"Bitmap", bitmapPicture(17, 24), 17},
        // Cut short in the pixels, a picture still shows what it has.
        {"Bitmap ohne Ende", bitmapPicture(64, 64).substr(0, 300), 64},
        {"kein Bild", "Kein Bild: weder JPEG noch Bitmap.", 0},
        {"leer", "", 0},
        {"JPEG ohne Kopf", jpeg.substr(0, 20), 0},
        {"Bitmap ohne Kopf", bitmapPicture(8, 8).substr(0, 30), 0},
        {"JPEG, riesig angegeben", jpegClaimingHugeSize(), 0},
        {"Bitmap, riesig angegeben", bitmapClaimingHugeSize(), 0},
    };
    // Each case gets its own key.
    int imageId = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        catalogue.executeAsOwner("DELETE FROM Images");
        setCover(imageId, c.bytes);
        size_t mark = logMark();
        openDetails(2);
        std::vector<std::string> lines = logSince(mark);
        // loadFromStream runs once in every case, even for empty or broken bytes.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), kDetails + " image loadFromStream"), 1);
        EXPECT_EQ(hasCover(), c.shownWidth > 0);
        // No picture, good or bad, puts a message on the page.
        EXPECT_EQ(html().find("tx-queue"), std::string::npos) << "no message for any picture";
        // A shown cover is served as JPEG even when a bitmap was stored. The decoded width proves
        // which picture it is.
        web::HttpResponse cover = fetchCover();
        if (c.shownWidth > 0) {
            EXPECT_EQ(cover.status, 200);
            EXPECT_EQ(*cover.header("Content-Type"), "image/jpeg");
            std::optional<common::RgbImage> decoded = common::tryDecodeJpeg(cover.body);
            ASSERT_TRUE(decoded);
            EXPECT_EQ(decoded->width, c.shownWidth);
        }
        browser.click("IWButton1");
        // After going back, the host page is there again, so the server handled the broken picture
        // and went on.
        EXPECT_NE(html().find("id=\"btnDetails\""), std::string::npos) << "the server goes on";
        ++imageId;
    }
}

TEST_F(BookData, TheLinkOpensOnlyWebAddressesAndOnlyInTheBrowser) {
    struct Case {
        const char* hyperlink;
        const char* href;  // null: shown as text only
    };
    for (Case c : {
             Case{"https://www.example.org/titel/1", "https://www.example.org/titel/1"},
             Case{"http://example.com/a?b=1&c=2", "http://example.com/a?b=1&amp;c=2"},
             Case{"www.example.com/katalog?id=9", "https://www.example.com/katalog?id=9"},
             Case{"  WWW.example.com  ", "https://WWW.example.com"},
             Case{"siehe Aushang in der Bibliothek", nullptr},
             Case{"javascript:alert(1)", nullptr},
             Case{"file:///etc/passwd", nullptr},
             Case{"https://", nullptr},
             Case{"https://example.org/ mit Leerzeichen", nullptr},
             Case{"", nullptr},
         }) {
        SCOPED_TRACE(c.hyperlink);
        catalogue.executeAsOwner("UPDATE books SET HYPERLINK = ? WHERE ID = 2",
                                 {std::string(c.hyperlink)});
        openDetails(2);
        std::string tag = elementTag(html(), "IWLink1");
        if (c.href) {
            EXPECT_NE(tag.find(std::string("href=\"") + c.href + "\""), std::string::npos) << tag;
            EXPECT_NE(tag.find("target=\"_blank\""), std::string::npos);
            EXPECT_NE(tag.find("rel=\"noopener noreferrer\""), std::string::npos);
        } else {
            EXPECT_EQ(tag.find("href"), std::string::npos) << tag;
        }
        // The link carries no data-ev attribute, so a click on it does not reach the server.
        EXPECT_EQ(tag.find("data-ev"), std::string::npos) << "a click never reaches the server";
        // The caption is the stored value untouched, blanks included.
        EXPECT_EQ(page().IWLink1->caption(), c.hyperlink);
        browser.click("IWButton1");
    }
    catalogue.executeAsOwner("UPDATE books SET HYPERLINK = NULL WHERE ID = 2");
    openDetails(2);
    EXPECT_EQ(shown("IWLink1"), "");
}

TEST_F(BookData, EveryAnswerRendersAgainAndBackLeadsToTheCataloguePage) {
    setCover(7, jpegPicture(20, 20));
    openDetails(2);
    browser.click("IWButton1");
    // Records how often the host page has been shown so far.
    int shows = dynamic_cast<HostForm&>(currentPage()).shows;
    openDetails(2);
    size_t mark = logMark();
    // Fetching the page again renders it anew: settings and picture are each loaded once more.
    browser.get();
    std::vector<std::string> lines = logSince(mark);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kDetails + " qrySettings open"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kDetails + " lade image"), 1);

    browser.click("IWButton1");
    EXPECT_NE(html().find("id=\"btnDetails\""), std::string::npos);
    // Going back shows the host page exactly one more time.
    EXPECT_EQ(dynamic_cast<HostForm&>(currentPage()).shows, shows + 1);
}

TEST_F(BookData, AMissingLogoKeepsThePageClosedAndReportsTheError) {
    // Removing the logo makes the details page fail while it opens.
    std::filesystem::remove(folder / "logo.jpg");
    openDetails(1);
    EXPECT_NE(html().find("id=\"btnDetails\""), std::string::npos);
    EXPECT_NE(html().find("data-kind=\"box\""), std::string::npos);
    // The page never becomes current, and the browser stays on the host page with a message box.
    EXPECT_EQ(currentPageAs<pages::TfrmBookdata>(), nullptr);
}

}  // namespace
}  // namespace pagetest
