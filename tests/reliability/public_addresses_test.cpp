// The addresses the catalogue shows to the world outside a session, through
// the real program: the public title page for visitors without a session
// and for links from other sites, its cover, robots.txt, the sitemap, the
// OpenSearch description and the search address.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "tests/reliability/long_statement.h"
#include "tests/reliability/product_test.h"
#include "tests/support/log_files.h"

namespace reliability {
namespace {

constexpr int kHostileTitle = 10;  // lent to Anna, with a cover
constexpr int kPlainTitle = 11;    // no cover
const std::string kHostile = "B\u00f6se \"<>&' </script><script>alert(1)</script>";
const std::string kBorrower = "Sch\u00e4fer, Anna";

std::filesystem::path preparedCatalogue(const testsupport::TempFolder& folder) {
    std::filesystem::path path = folder / "public.fdb";
    std::filesystem::copy_file(demoCatalogue(), path);
    std::string hostile = kHostile;
    for (std::size_t at = hostile.find('\''); at != std::string::npos;
         at = hostile.find('\'', at + 2))
        hostile.insert(at, "'");
    runIsql(path, DatabasePath::Embedded,
            "update books set title = '" + hostile +
                "', readerid = (select id from readers where username = 'anna'), "
                "date_out = current_date, imageid = (select min(id) from images) where id = " +
                std::to_string(kHostileTitle) +
                ";\nupdate books set imageid = null, title = 'Des M\u00fcllers O''Neill' "
                "where id = " +
                std::to_string(kPlainTitle) + ";\ncommit;\n");
    return path;
}

int titleCount(const std::filesystem::path& catalogue) {
    std::string out = runIsql(catalogue, DatabasePath::Embedded,
                              "set heading off;\nselect count(*) from books;\n");
    return std::stoi(out.substr(out.find_first_of("0123456789")));
}

bool validXml(const std::string& text) {
    testsupport::TempFolder folder;
    std::filesystem::path file = folder / "answer.xml";
    testsupport::writeFile(file, text);
    return std::system(("xmllint --noout " + file.string() + " 2>/dev/null").c_str()) == 0;
}

const std::string kCrossSite = "Sec-Fetch-Site: cross-site\r\n";

class PublicAddresses : public testing::Test {
  protected:
    // Two sessions at most: a public answer that started a session would
    // leave no room for the visitors who come afterwards.
    PublicAddresses()
        : product(
              {.networkSettings = "MaxSessions=2\r\n", .catalogue = preparedCatalogue(folder)}) {}
    void SetUp() override { ASSERT_TRUE(product.serving()) << product.output(); }

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(product.port()); }

    testsupport::TempFolder folder;
    ProductInstance product;
};

TEST_F(PublicAddresses, TitlePageWithoutSessionShowsTheTitleEscapedAndStartsNoSession) {
    HttpVisitor crawler(product.port());
    HttpAnswer page = crawler.request("GET", "/titel/" + std::to_string(kHostileTitle));
    ASSERT_EQ(page.status, 200) << page.body;
    EXPECT_EQ(page.header("set-cookie"), "");
    EXPECT_EQ(page.header("cache-control"), "public, max-age=300");
    EXPECT_NE(page.header("content-security-policy"), "");
    const std::string& html = page.body;

    // Text, attribute and JSON inside <script>: one closing tag only, and the
    // title's own tags never reach the markup.
    EXPECT_EQ(html.find("<script>alert"), std::string::npos);
    EXPECT_EQ(html.find("</script>"), html.rfind("</script>"));
    EXPECT_NE(html.find("<title>B\u00f6se \"&lt;&gt;&amp;' &lt;/script&gt;"), std::string::npos)
        << html;
    EXPECT_NE(html.find("property=\"og:title\" content=\"B\u00f6se &quot;&lt;&gt;&amp;&#39; "),
              std::string::npos);
    EXPECT_NE(html.find("\"name\":\"B\u00f6se \\\"\\u003c\\u003e\\u0026' \\u003c/script\\u003e"),
              std::string::npos);
    EXPECT_NE(html.find("\"@type\":\"Book\""), std::string::npos);
    EXPECT_NE(html.find("<meta name=\"description\" content=\""), std::string::npos);
    EXPECT_NE(html.find("property=\"og:image\" content=\"/umschlag/10\""), std::string::npos)
        << "relative: no public address is set";
    // The details page's captions, the free-text captions from the settings
    // table, and nobody's borrower name.
    for (const char* caption :
         {"Titel", "Autor", "ISBN", "Verlag", "Klappentext", "ausgeliehen an:"})
        EXPECT_NE(html.find(std::string("<dt>") + caption + "</dt>"), std::string::npos) << caption;
    EXPECT_EQ(html.find("<dt>Freitext1</dt>"), std::string::npos);
    EXPECT_EQ(html.find(kBorrower), std::string::npos);
    EXPECT_NE(html.find("einen Leser"), std::string::npos);
    EXPECT_NE(html.find("href=\"/titel/10?katalog=1\">Im Katalog \u00f6ffnen</a>"),
              std::string::npos);

    std::string etag = page.header("etag");
    ASSERT_FALSE(etag.empty());
    HttpAnswer again =
        crawler.request("GET", "/titel/10", {}, {}, "If-None-Match: " + etag + "\r\n");
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(again.body, "");

    HttpAnswer cover = crawler.request("GET", "/umschlag/10");
    ASSERT_EQ(cover.status, 200);
    EXPECT_EQ(cover.header("content-type"), "image/jpeg");
    EXPECT_EQ(cover.body.substr(0, 2), "\xff\xd8");
    EXPECT_EQ(crawler
                  .request("GET", "/umschlag/10", {}, {},
                           "If-None-Match: " + cover.header("etag") + "\r\n")
                  .status,
              304);
    EXPECT_EQ(crawler.request("GET", "/umschlag/11").status, 404);

    // Many more, and a crawler's cookie of no session: still no session
    // was started, so both that this catalogue holds are free for visitors.
    crawler.setCookie("sid=0123456789abcdef0123456789abcdef");
    for (int id = 1; id <= 20; ++id)
        ASSERT_EQ(crawler.request("GET", "/titel/" + std::to_string(id)).status, 200) << id;
    HttpVisitor visitor(product.port()), secondVisitor(product.port());
    EXPECT_EQ(visitor.loadPage().status, 200);
    EXPECT_EQ(secondVisitor.loadPage().status, 200);
    // Both come back, so neither makes room for a newcomer.
    EXPECT_EQ(visitor.loadPage().status, 200);
    EXPECT_EQ(secondVisitor.loadPage().status, 200);
    HttpVisitor nextVisitor(product.port());
    EXPECT_EQ(nextVisitor.loadPage().status, 503) << "the session limit holds";
}

TEST_F(PublicAddresses, UnknownAndMalformedTitleAddressesGetTheGerman404) {
    HttpVisitor crawler(product.port());
    for (const char* address : {"/titel/0", "/titel/abc", "/titel/99999999", "/titel/-3",
                                "/titel/1%27%20OR%201=1", "/titel/5/x", "/titel/"}) {
        HttpAnswer answer = crawler.request("GET", address);
        EXPECT_EQ(answer.status, 404) << address;
        EXPECT_NE(answer.body.find("Titel nicht gefunden"), std::string::npos) << address;
        EXPECT_NE(answer.body.find("<a href=\"/\">"), std::string::npos) << address;
        EXPECT_EQ(answer.header("set-cookie"), "") << address;
    }
    EXPECT_EQ(crawler.request("GET", "/umschlag/x").status, 404);
    EXPECT_EQ(
        crawler.request("POST", "/titel/1", "a=b", "application/x-www-form-urlencoded").status,
        405);
}

TEST_F(PublicAddresses, OpeningInTheCatalogueStartsASessionWithTheDetailsPage) {
    HttpVisitor visitor(product.port());
    HttpAnswer open = visitor.request("GET", "/titel/11?katalog=1");
    EXPECT_EQ(open.status, 303);
    EXPECT_NE(open.header("set-cookie"), "");
    visitor.loadPage();
    EXPECT_NE(visitor.html().find("IWDBEdit1"), std::string::npos) << "the details page";
    EXPECT_NE(visitor.html().find("M\u00fcllers O"), std::string::npos);
    // With the session, the title address is the session's again.
    EXPECT_EQ(visitor.request("GET", "/titel/10").status, 303);
}

// Only our own pages change a session: a request that would gets the page
// that offers to go on unless Sec-Fetch-Site says same-origin or none, or,
// without it, the Origin or else the Referer names our own origin.
TEST_F(PublicAddresses, AnotherSiteNeverChangesTheSessionNorLosesTheReaderDataPage) {
    HttpVisitor reader(product.port());
    reader.loadPage();
    reader.click("btnLogin", {{"edName", "anna"}, {"edPasswort", "anna123"}});
    reader.click("IWLink1");
    ASSERT_NE(reader.html().find("btnSave"), std::string::npos) << "the reader data page";

    // A link on another site to a title: the public page, even for the
    // borrower herself (it is the same for everyone), and no cookie.
    HttpAnswer title = reader.request("GET", "/titel/10", {}, {}, kCrossSite);
    EXPECT_EQ(title.status, 200);
    EXPECT_EQ(title.header("set-cookie"), "");
    EXPECT_EQ(title.body.find(kBorrower), std::string::npos);

    struct Case {
        const char* what;
        bool fetchMetadata;  // false: no Sec-Fetch-Site
        std::string headers;
    };
    const Case cases[] = {
        {"cross-site", true, kCrossSite},
        {"same-site", true, "Sec-Fetch-Site: same-site\r\n"},
        {"no metadata, another site's Referer", false, "Referer: https://evil.example/x\r\n"},
        {"no metadata, a Referer only starting like ours", false,
         "Referer: " + origin() + ".evil.example/\r\n"},
        {"no metadata, another site's Origin", false, "Origin: https://evil.example\r\n"},
        {"no metadata, another site's Origin and our Referer", false,
         "Origin: https://evil.example\r\nReferer: " + origin() + "/\r\n"},
        {"no headers at all", false, ""},
    };
    // Another site's search form, its link into the catalogue, the page.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reader.setFetchSite(c.fetchMetadata ? "same-origin" : "");
        for (const char* address : {"/suche?begriff=test", "/titel/10?katalog=1", "/"}) {
            HttpAnswer answer = reader.request("GET", address, {}, {}, c.headers);
            EXPECT_EQ(answer.status, 200) << address;
            EXPECT_NE(answer.body.find("Weiter zum Katalog"), std::string::npos) << address;
        }
    }
    reader.setFetchSite("same-origin");
    reader.loadPage();
    EXPECT_NE(reader.html().find("btnSave"), std::string::npos)
        << "the reader data page is still open";

    // Without metadata our own Referer (an older browser) opens the search.
    reader.setFetchSite("");
    HttpAnswer own =
        reader.request("GET", "/suche?begriff=test", {}, {}, "Referer: " + origin() + "/\r\n");
    EXPECT_EQ(own.status, 303);
    reader.setFetchSite("same-origin");
    reader.loadPage();
    EXPECT_EQ(reader.html().find("btnSave"), std::string::npos) << "the catalogue page again";

    // A visitor without a session is served directly.
    HttpVisitor newcomer(product.port());
    newcomer.setFetchSite("");
    EXPECT_EQ(newcomer.request("GET", "/suche?begriff=test").status, 303);
}

// The origins of the absolute addresses in a text, but for XML namespaces
// and the schema.org vocabulary.
std::set<std::string> absoluteOrigins(const std::string& text) {
    static const std::set<std::string> vocabularies = {"http://www.sitemaps.org", "http://a9.com",
                                                       "https://schema.org", "http://www.w3.org"};
    std::set<std::string> origins;
    for (auto at = text.find("://"); at != std::string::npos; at = text.find("://", at + 3)) {
        std::size_t start = text.find_last_not_of("abcdefghijklmnopqrstuvwxyz", at - 1) + 1;
        std::size_t end = text.find_first_of("/\"'<> \n?#", at + 3);
        std::string origin = text.substr(start, end - start);
        if (!vocabularies.contains(origin)) origins.insert(origin);
    }
    return origins;
}

// Every public answer under hostile Hosts, with and without a public
// address: the Host never reaches an address; with the setting every
// absolute address is its origin, without it the sitemap is missing and
// the title page has no canonical address.
TEST(PublicAddressHosts, AbsoluteAddressesComeOnlyFromTheSetting) {
    const std::string kPublic = "https://katalog.example";
    for (bool configured : {false, true}) {
        SCOPED_TRACE(configured ? "PublicAddress set" : "no PublicAddress");
        testsupport::TempFolder folder;
        ProductInstance product(
            {.networkSettings =
                 configured ? "PublicAddress=" + kPublic + "/\r\nHostNames=katalog.example\r\n"
                            : "",
             .catalogue = preparedCatalogue(folder)});
        ASSERT_TRUE(product.serving()) << product.output();
        const std::string port = std::to_string(product.port());
        for (const std::string& host : std::vector<std::string>{
                 "127.0.0.1:" + port, "katalog.example", "localhost", "evil.localhost",
                 "[::ffff:127.0.0.1]", "127.0.0.1.", "katalog.example:99999", "evil.example"}) {
            HttpVisitor crawler(product.port());
            crawler.setHost(host);
            for (const char* target :
                 {"/titel/10", "/robots.txt", "/sitemap.xml", "/opensearch.xml"}) {
                SCOPED_TRACE(host + " " + target);
                HttpAnswer answer = crawler.request("GET", target);
                std::set<std::string> origins = absoluteOrigins(answer.body);
                if (configured) {
                    for (const std::string& origin : origins) EXPECT_EQ(origin, kPublic);
                } else {
                    EXPECT_TRUE(origins.empty()) << *origins.begin();
                }
                EXPECT_EQ(answer.body.find("localhost"), std::string::npos);
                EXPECT_EQ(answer.body.find("evil"), std::string::npos);
                EXPECT_EQ(answer.body.find("127.0.0.1"), std::string::npos);
                if (answer.status == 421) continue;
                EXPECT_EQ(answer.status,
                          std::string(target) == "/sitemap.xml" && !configured ? 404 : 200);
            }
        }

        HttpVisitor crawler(product.port());
        crawler.setHost("katalog.example");
        HttpAnswer page = crawler.request("GET", "/titel/10");
        HttpAnswer robots = crawler.request("GET", "/robots.txt");
        HttpAnswer search = crawler.request("GET", "/opensearch.xml");
        EXPECT_TRUE(validXml(search.body)) << search.body;
        const std::string canonical = "<link rel=\"canonical\" href=\"" + kPublic + "/titel/10\">";
        const std::string ogUrl = "property=\"og:url\" content=\"" + kPublic + "/titel/10\"";
        const std::string sitemapLine = "Sitemap: " + kPublic + "/sitemap.xml\n";
        if (configured) {
            EXPECT_NE(page.body.find(canonical), std::string::npos) << page.body;
            EXPECT_NE(page.body.find(ogUrl), std::string::npos);
            EXPECT_NE(page.body.find("\"url\":\"" + kPublic + "/titel/10\""), std::string::npos);
            EXPECT_NE(page.body.find("content=\"" + kPublic + "/umschlag/10\""), std::string::npos);
            EXPECT_NE(robots.body.find(sitemapLine), std::string::npos);
            EXPECT_NE(search.body.find("template=\"" + kPublic + "/suche?begriff={searchTerms}\""),
                      std::string::npos);
        } else {
            EXPECT_EQ(page.body.find("canonical"), std::string::npos);
            EXPECT_EQ(page.body.find("og:url"), std::string::npos);
            EXPECT_NE(page.body.find("content=\"/umschlag/10\""), std::string::npos);
            EXPECT_EQ(robots.body.find("Sitemap:"), std::string::npos);
            EXPECT_NE(search.body.find("template=\"/suche?begriff={searchTerms}\""),
                      std::string::npos);
            EXPECT_NE(testsupport::readFile(product.debugLog())
                          .find("/sitemap.xml: no sitemap without an absolute address: "
                                "[Network] PublicAddress is not set"),
                      std::string::npos);
        }
    }
}

// A wrong public address is reported in German and leaves the catalogue
// without absolute addresses.
TEST(PublicAddressHosts, AWrongSettingIsReportedAndIgnored) {
    ProductInstance product({.networkSettings = "PublicAddress=katalog.example:99999\r\n"});
    ASSERT_TRUE(product.serving()) << product.output();
    HttpVisitor crawler(product.port());
    EXPECT_EQ(crawler.request("GET", "/sitemap.xml").status, 404);
    std::string log = testsupport::frameworkLogText(product.frameworkLog());
    EXPECT_NE(log.find("[Network] PublicAddress: 'katalog.example:99999' ist keine "
                       "g\u00fcltige Adresse (etwa https://katalog.example)"),
              std::string::npos)
        << log;
}

TEST_F(PublicAddresses, RobotsSitemapAndOpenSearch) {
    HttpVisitor crawler(product.port());
    HttpAnswer robots = crawler.request("GET", "/robots.txt");
    ASSERT_EQ(robots.status, 200);
    EXPECT_NE(robots.body.find("Allow: /titel/\n"), std::string::npos);
    EXPECT_NE(robots.body.find("Disallow: /\n"), std::string::npos);

    HttpVisitor visitor(product.port());
    visitor.loadPage();
    EXPECT_NE(
        visitor.html().find("<link rel=\"search\" type=\"application/opensearchdescription+xml\" "
                            "href=\"/opensearch.xml\""),
        std::string::npos);
    // The search in every field, a description of its own.
    EXPECT_NE(visitor.html().find("href=\"/opensearch-alle.xml\" title=\"Tamrix WEB-OPAC (alle "
                                  "Felder)\">"),
              std::string::npos);
    HttpAnswer every = crawler.request("GET", "/opensearch-alle.xml");
    EXPECT_TRUE(validXml(every.body)) << every.body;
    EXPECT_NE(every.body.find("template=\"/suche?begriff={searchTerms}&amp;in=alle\""),
              std::string::npos);
    EXPECT_NE(every.body.find("<ShortName>OPAC alle Felder</ShortName>"), std::string::npos);
}

TEST(PublicAddressSitemap, EveryTitleOnceUnderThePublicAddress) {
    testsupport::TempFolder folder;
    ProductInstance product({.networkSettings = "PublicAddress=http://katalog.example:8080\r\n",
                             .catalogue = preparedCatalogue(folder)});
    ASSERT_TRUE(product.serving()) << product.output();
    HttpVisitor crawler(product.port());
    HttpAnswer sitemap = crawler.request("GET", "/sitemap.xml");
    ASSERT_EQ(sitemap.status, 200);
    EXPECT_TRUE(validXml(sitemap.body)) << sitemap.body.substr(0, 500);
    EXPECT_NE(sitemap.body.find("<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"),
              std::string::npos);
    std::set<int> listed;
    std::string loc = "<loc>http://katalog.example:8080/titel/";
    int entries = 0;
    for (auto at = sitemap.body.find(loc); at != std::string::npos;
         at = sitemap.body.find(loc, at + 1), ++entries)
        listed.insert(std::stoi(sitemap.body.substr(at + loc.size())));
    int titles = titleCount(demoCatalogue());
    EXPECT_EQ(entries, titles);
    EXPECT_EQ(static_cast<int>(listed.size()), titles) << "every title exactly once";
    EXPECT_EQ(crawler.request("GET", "/sitemap-1.xml").status, 404) << "one file only";
}

TEST_F(PublicAddresses, SearchAddressRunsTheTitleSearchWithTheTermBound) {
    HttpVisitor visitor(product.port());
    // "müllers o'neill": an umlaut, a blank as "+" and an apostrophe that a
    // spliced statement would choke on.
    HttpAnswer search = visitor.request("GET", "/suche?begriff=m%C3%BCllers+o%27neill");
    EXPECT_EQ(search.status, 303);
    EXPECT_EQ(search.header("location"), "/");
    visitor.loadPage();
    EXPECT_TRUE(visitor.messages().empty()) << visitor.messages().front();
    EXPECT_EQ(inputValue(visitor.html(), "edFilter"), "m\u00fcllers o'neill");
    EXPECT_NE(visitor.html().find("Des M\u00fcllers O"), std::string::npos) << "the title found";
    EXPECT_NE(testsupport::readFile(product.debugLog()).find("btnFilterClick ende"),
              std::string::npos);

    // In every field: the words in any order, the choice shown.
    visitor.request("GET", "/suche?begriff=o%27neill+m%C3%BCllers&in=alle");
    visitor.loadPage();
    EXPECT_NE(visitor.html().find("Des M\u00fcllers O"), std::string::npos) << "the title found";
    EXPECT_NE(visitor.html().find("<option value=\"1\" selected>Alle Felder</option>"),
              std::string::npos);

    // Not UTF-8: the catalogue page, and no search.
    HttpVisitor other(product.port());
    other.request("GET", "/suche?begriff=%FF%FE");
    EXPECT_EQ(other.loadPage().status, 200);
    EXPECT_EQ(inputValue(other.html(), "edFilter"), "");
}

// Suggestions while typing: JSON from the catalogue index, no session
// (of the two the fixture allows, both stay free), and only the first 100
// characters of what was typed count.
TEST_F(PublicAddresses, SuggestionsAnswerJsonWithoutASession) {
    HttpVisitor typist(product.port());
    HttpAnswer answer;
    // An empty list until the index has loaded.
    for (int i = 0; i < 600; ++i) {
        answer = typist.request("GET", "/vorschlaege?begriff=des+m%C3%BCl");
        if (answer.status != 200 || answer.body != "[]") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(answer.header("set-cookie"), "");
    EXPECT_EQ(answer.body.front(), '[');
    EXPECT_EQ(answer.body.back(), ']');
    EXPECT_NE(answer.body.find("{\"text\":\"Des M\u00fcllers O'Neill\",\"art\":\"titel\","
                               "\"id\":11,\"adresse\":\"/titel/11?katalog=1\"}"),
              std::string::npos)
        << answer.body;
    int entries = 0;
    for (std::size_t at = answer.body.find("{\"text\":"); at != std::string::npos;
         at = answer.body.find("{\"text\":", at + 1))
        ++entries;
    EXPECT_LE(entries, 8);

    std::string capped = "/vorschlaege?begriff=des+m%C3%BCl";
    for (int i = 0; i < 93; ++i) capped += "+";
    EXPECT_EQ(typist.request("GET", capped + "zzzz").body, answer.body) << "zzzz cut off";
    EXPECT_EQ(typist.request("GET", capped + "zzzzz" + std::string(8000, 'z')).body,
              answer.body);
    for (const char* broken : {"/vorschlaege", "/vorschlaege?begriff=%FF", "/vorschlaege?x=1"}) {
        HttpAnswer none = typist.request("GET", broken);
        EXPECT_EQ(none.status, 200) << broken;
        EXPECT_EQ(none.body, "[]") << broken;
    }
    EXPECT_EQ(typist.request("GET", "/vorschlaegex?begriff=des").status, 404);

    // Both sessions the fixture allows are still there to take.
    for (int visitor = 0; visitor < 2; ++visitor) {
        HttpVisitor newcomer(product.port());
        EXPECT_EQ(newcomer.loadPage().status, 200);
        EXPECT_NE(newcomer.cookie(), "");
    }
}

}  // namespace
}  // namespace reliability

namespace reliability {
namespace {

// Through the Firebird server on localhost, the public reads use the
// server's account like the sessions: the title page, its cover and the
// sitemap answer, and no session is started.
TEST(PublicAddressesThroughTheServer, TitlePageCoverAndSitemap) {
    if (!localServerAnswers()) GTEST_SKIP() << "no Firebird server on localhost";
    testsupport::TempFolder folder;
    ProductInstance product({.networkSettings = "PublicAddress=https://katalog.example\r\n",
                             .database = DatabasePath::LocalServer,
                             .catalogue = preparedCatalogue(folder)});
    ASSERT_TRUE(product.serving()) << product.output();
    HttpVisitor crawler(product.port());
    HttpAnswer page = crawler.request("GET", "/titel/10");
    EXPECT_EQ(page.status, 200) << page.body;
    EXPECT_NE(page.body.find("einen Leser"), std::string::npos);
    EXPECT_EQ(page.header("set-cookie"), "");
    EXPECT_EQ(crawler.request("GET", "/umschlag/10").header("content-type"), "image/jpeg");
    HttpAnswer sitemap = crawler.request("GET", "/sitemap.xml");
    EXPECT_EQ(sitemap.status, 200);
    EXPECT_TRUE(validXml(sitemap.body));
    EXPECT_EQ(crawler.request("GET", "/titel/99999999").status, 404);
}

}  // namespace
}  // namespace reliability
