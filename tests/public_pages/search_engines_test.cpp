// The sitemap's split into files, the host an absolute address may take,
// and JSON that stands inside a <script> element.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <numeric>
#include <vector>

#include "public_pages/search_engines.h"
#include "public_pages/title_page.h"
#include "web/http/public_address.h"

namespace public_pages {
namespace {

SitemapTitles titlesOf(const std::vector<std::int32_t>& ids) {
    SitemapTitles titles;
    titles.count = static_cast<std::int64_t>(ids.size());
    // The lambda captures ids by reference, so the vector must outlive the returned titles. It
    // reads ids from first onwards for count entries but stops at the vector's end. For example,
    // first 6 and count 3 on seven ids yield only 34.
    titles.forEach = [&ids](std::int64_t first, std::int64_t count,
                            const std::function<void(std::int32_t)>& each) {
        for (std::int64_t i = first; i < first + count && i < static_cast<std::int64_t>(ids.size());
             ++i)
            each(ids[static_cast<std::size_t>(i)]);
    };
    return titles;
}

// The text is checked by running xmllint on a temporary file. Any nonzero exit status counts as
// invalid, including the one from a missing xmllint.
bool validXml(const std::string& text) {
    std::string file = testing::TempDir() + "sitemap-test.xml";
    std::ofstream(file) << text;
    return std::system(("xmllint --noout " + file + " 2>/dev/null").c_str()) == 0;
}

// Each match takes the text between a <loc> and the next </loc>, and 5 is the length of "<loc>".
// The loop assumes every <loc> is closed.
std::vector<std::string> locations(const std::string& xml) {
    std::vector<std::string> found;
    for (auto at = xml.find("<loc>"); at != std::string::npos; at = xml.find("<loc>", at + 1))
        found.push_back(xml.substr(at + 5, xml.find("</loc>", at) - at - 5));
    return found;
}

// Seven titles at three a file need ceil(7 / 3) = 3 files, holding 3, 3 and 1 titles.
TEST(Sitemap, MoreTitlesThanAFileHoldsMakeAnIndexOfFilesThatListEachTitleOnce) {
    std::vector<std::int32_t> ids = {2, 3, 5, 8, 13, 21, 34};
    SitemapTitles titles = titlesOf(ids);
    const std::string origin = "https://opac.example";

    web::HttpResponse index = sitemapAnswer("/sitemap.xml", origin, titles, 3);
    ASSERT_EQ(index.status, 200);
    EXPECT_TRUE(validXml(index.body)) << index.body;
    EXPECT_NE(
        index.body.find("<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"),
        std::string::npos);
    EXPECT_EQ(locations(index.body),
              (std::vector<std::string>{origin + "/sitemap-1.xml", origin + "/sitemap-2.xml",
                                        origin + "/sitemap-3.xml"}));

    // Read in order, the files must give every id once, in catalogue order, with no gap or repeat.
    std::vector<std::string> listed;
    for (int n = 1; n <= 3; ++n) {
        web::HttpResponse file =
            sitemapAnswer("/sitemap-" + std::to_string(n) + ".xml", origin, titles, 3);
        ASSERT_EQ(file.status, 200) << n;
        EXPECT_TRUE(validXml(file.body)) << file.body;
        std::vector<std::string> part = locations(file.body);
        EXPECT_LE(part.size(), 3u);
        listed.insert(listed.end(), part.begin(), part.end());
    }
    std::vector<std::string> expected;
    for (std::int32_t id : ids) expected.push_back(origin + "/titel/" + std::to_string(id));
    EXPECT_EQ(listed, expected);

    // Refused paths: numbers outside 1 to 3, a leading zero, a non-digit, a longer suffix, or
    // another extension.
    for (const char* path : {"/sitemap-0.xml", "/sitemap-4.xml", "/sitemap-01.xml",
                             "/sitemap-1.xmlx", "/sitemap-x.xml", "/sitemap.txt"})
        EXPECT_EQ(sitemapAnswer(path, origin, titles, 3).status, 404) << path;
}

// Exactly one file's worth of titles stays a plain urlset rather than an index, so no numbered
// file exists. An empty catalogue still gives valid XML.
TEST(Sitemap, UpToAFileOfTitlesIsOneListAndAnEmptyCatalogueAnEmptyOne) {
    std::vector<std::int32_t> ids = {1, 2, 3};
    web::HttpResponse list = sitemapAnswer("/sitemap.xml", "http://h", titlesOf(ids), 3);
    EXPECT_NE(list.body.find("<urlset"), std::string::npos);
    EXPECT_EQ(locations(list.body).size(), 3u);
    EXPECT_EQ(sitemapAnswer("/sitemap-1.xml", "http://h", titlesOf(ids), 3).status, 404);

    web::HttpResponse empty = sitemapAnswer("/sitemap.xml", "http://h", titlesOf({}), 3);
    EXPECT_TRUE(validXml(empty.body)) << empty.body;
    EXPECT_TRUE(locations(empty.body).empty());
}

// Only a configured public address of plain form makes absolute addresses.
TEST(PublicOrigin, OnlyAPlainHttpOrHttpsOriginIsTaken) {
    struct Case {
        const char* text;
        const char* origin;  // empty: refused
    };
    // Accepted text is trimmed, scheme and host are lowercased, and a trailing slash is dropped.
    // Ports from 1 to 65535 and bracketed IPv6 hosts are kept. A path, query, user part, trailing
    // dot, empty or out-of-range port, space or quote refuses the text.
    const Case cases[] = {
        {"https://katalog.example", "https://katalog.example"},
        {" HTTPS://Katalog.Example/ ", "https://katalog.example"},
        {"http://katalog.example:8080", "http://katalog.example:8080"},
        {"https://[2001:db8::7]:8443", "https://[2001:db8::7]:8443"},
        {"http://192.0.2.4", "http://192.0.2.4"},
        {"katalog.example", ""},
        {"ftp://katalog.example", ""},
        {"https://katalog.example/opac", ""},
        {"https://katalog.example?x", ""},
        {"https://user@katalog.example", ""},
        {"https://katalog.example.", ""},
        {"https://katalog.example:0", ""},
        {"https://katalog.example:99999", ""},
        {"https://katalog.example:", ""},
        {"https://kata log.example", ""},
        {"https://katalog.example\"><x", ""},
        {"https://", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(web::publicOrigin(c.text).value_or(""), c.origin) << c.text;
}

TEST(JsonInScript, NothingEndsTheScriptElementOrTheString) {
    EXPECT_EQ(jsonStringInScript("a\"b\\c</script><!--&\n\x01"),
              "\"a\\\"b\\\\c\\u003c/script\\u003e\\u003c!--\\u0026\\n\\u0001\"");
    // U+2028 and U+2029 are escaped because they end lines in older JavaScript strings. Other
    // non-ASCII text, such as ä, passes through unchanged.
    EXPECT_EQ(jsonStringInScript("x\u2028y\u2029z \u00e4"), "\"x\\u2028y\\u2029z \u00e4\"");
}

}  // namespace
}  // namespace public_pages
