// The framework's own pages speak the product's words, escaped, and carry
// no language of their own when the product hands none.
#include <gtest/gtest.h>

#include "server/page_words.h"
#include "web/page/busy_page.h"
#include "web/page/cross_site_page.h"
#include "web/page/page_texts.h"

namespace webtest {
namespace {

// Puts the product's words back for the tests that follow.
struct TextsInUse {
    // The constructor installs texts for the whole process; the destructor puts the product's
    // German words back even when a test fails, so later tests see them.
    explicit TextsInUse(const web::PageTexts& texts) { web::usePageTexts(texts); }
    ~TextsInUse() { web::usePageTexts(server::germanPageTexts()); }
};

TEST(PageTexts, TheFrameworkAloneSpeaksNoProductLanguage) {
    // Default-constructed PageTexts make the framework fall back to English pages.
    TextsInUse neutral{web::PageTexts{}};
    const std::string pages[] = {
        web::busyPage(web::kServerFull, std::chrono::seconds(5)).body,
        web::busyPage(web::kTooManyNewSessions, std::chrono::seconds(5)).body,
        web::crossSitePage("/?a=1").body,
    };
    for (const std::string& body : pages) {
        EXPECT_NE(body.find("<html lang=\"en\">"), std::string::npos) << body;
        // Besides German words, the pages must not contain the byte "\xC3", which no plain ASCII
        // text holds.
        for (const char* german : {"Bitte", "Katalog", "Sie ", "\xC3"})
            EXPECT_EQ(body.find(german), std::string::npos) << body;
    }
    EXPECT_NE(pages[0].find("<p>The server is busy."), std::string::npos);
    EXPECT_NE(pages[2].find("<a href=\"/?a=1\">Continue</a>"), std::string::npos);
}

TEST(PageTexts, TheProductsWordsAreEscaped) {
    web::PageTexts texts;
    // Every field holds characters that must be escaped; the quote in the language becomes &quot;
    // inside the lang attribute.
    texts.language = "x\"y";
    texts.busyHeading = "<b>Wait</b>";
    texts.serverFull = "Full & busy";
    texts.crossSiteNote = "<script>";
    texts.crossSiteLink = "On & on";
    TextsInUse odd{texts};
    std::string busy = web::busyPage(web::kServerFull, std::chrono::seconds(5)).body;
    EXPECT_NE(busy.find("lang=\"x&quot;y\""), std::string::npos) << busy;
    EXPECT_NE(busy.find("<h1>&lt;b&gt;Wait&lt;/b&gt;</h1><p>Full &amp; busy</p>"), std::string::npos)
        << busy;
    std::string crossSite = web::crossSitePage("/").body;
    EXPECT_NE(crossSite.find("<p>&lt;script&gt;</p><p><a href=\"/\">On &amp; on</a>"),
              std::string::npos)
        << crossSite;
}

}  // namespace
}  // namespace webtest
