// The search field's choice "Suchen in: Titel | Alle Felder", the search
// address with in=alle, and the corrections a search that found nothing
// offers ("Meinten Sie …?"), with and without the catalogue index.
#include <thread>

#include "data/catalogue_index.h"
#include "data/catalogue_snapshot.h"
#include "data/statements.h"
#include "pages/catalogue_index_use.h"
#include "pages/search_address.h"
#include "tests/pages/page_fixture.h"
#include "web/controls/combo_box.h"
#include "web/controls/link_line.h"
#include "web/controls/memo.h"

namespace pagetest {
namespace {

using ::testing::ElementsAre;

// The title choice posts "0", the index of its item, as the tests below do; this value is the
// index of the second item.
constexpr const char* kEveryField = "1";  // the select's value of "Alle Felder"

class EveryFieldSearch : public PageTest {
  protected:
    // Registers the search address so that /suche answers, then loads the page once. Book 40 gets
    // words only in its subtitle, keywords and subject, and book 96 gets words only in its second
    // subtitle and ISBN, so an every-field search finds them where a title search cannot.
    void SetUp() override {
        app = std::make_unique<CatalogueApp>();
        app->app->addPageRouteWithQuery(std::string(pages::kSearchAddress),
                                        pages::openSearchAddress);
        browser = app->newBrowser();
        // The first request opens the session and its page; every click below posts to that page.
        ASSERT_EQ(browser->get("/").status, 200);
        app->catalogue.executeAsOwner(
            "UPDATE books SET SUBTITLE = 'Reise ins Gebirge', KEYWORDS = 'Alpen; Wandern', "
            "SUBJECT = 'Geografie' WHERE ID = 40");
        app->catalogue.executeAsOwner(
            "INSERT INTO books (ID, TITLE, SUBTITLE2, ISBN) "
            "VALUES (96, 'Sterne und Planeten', 'Astronomie für Kinder', '3125556667')");
    }

    void TearDown() override {
        // The pages stop using the index before it is destroyed, so no later request reaches a
        // deleted index.
        pages::useCatalogueIndex(nullptr);
        index_.reset();
        PageTest::TearDown();
    }

    // An hour's poll interval keeps the index's picture the same for the whole test.
    void startIndex() {
        data::CatalogueIndexOptions options;
        options.database = app->catalogue.webAccount();
        options.pollInterval = std::chrono::hours(1);
        index_ = std::make_unique<data::CatalogueIndex>(options);
        index_->start();
        // Published first; corrections come once its word index is built.
        auto whole = [this] {
            auto snapshot = index_->snapshot();
            return snapshot && snapshot->hasWordIndex() && snapshot->hasPostings();
        };
        // Up to 1000 tries of 10 ms, about ten seconds, before the assertion gives up.
        for (int i = 0; i < 1000 && !whole(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(whole());
        // The pages get the index only once it is whole, so no search in the test falls back to
        // the database halfway.
        pages::useCatalogueIndex(index_.get());
    }

    // Posts the term with the select on "Alle Felder" and returns the ids of the rows shown.
    std::vector<int> searchEveryField(const std::string& term) {
        click("btnFilter", {{"edFilter", term}, {"cbSearchIn", kEveryField}});
        return resultIds(page());
    }

    // Drops the statement's common head, leaving only the lines the search added; for two words
    // that is WHERE, AND and ORDER BY, as the assertion on the statement's tail shows.
    std::vector<std::string> statementTail() {
        const auto& lines = page().ZQuery1.sql().lines();
        return {lines.begin() + static_cast<std::ptrdiff_t>(data::resultListHead().size()),
                lines.end()};
    }

    std::unique_ptr<data::CatalogueIndex> index_;
};

// Each word in some field, in any order: title, subtitles, author's names,
// keywords, subject, ISBN, barcode.
struct FoundCase {
    const char* term;
    // Expected ids, in the order the list shows them.
    std::vector<int> ids;
};
// "01 WEISS" finds nothing here because the database does not fold ß; the index-backed search does
// fold it.
const FoundCase kFound[] = {
    {"weiß 01", {11, 13, 15, 17, 19}},  // author and title (barcodes hold "01" too)
    {"01 WEISS", {}},                   // no folding in the database: none
    {"gebirge alpen", {40}},            // subtitle and keywords
    {"geografie titel", {40}},          // subject and title
    {"kinder planeten", {96}},          // second subtitle and title, out of order
    {"3125556667", {96}},               // ISBN
    {"T000042", {42}},                  // barcode
    {"käthe 035", {35}},                // first name
    {"zzz titel", {}},
};

TEST_F(EveryFieldSearch, TitleIsTheDefaultChoiceAndKeepsTheTitleSearch) {
    EXPECT_EQ(page().cbSearchIn->itemIndex(), 0);
    EXPECT_EQ(page().cbSearchIn->items(), (std::vector<std::string>{"Titel", "Alle Felder"}));
    const std::string& html = browser->html();
    std::size_t label = html.find("for=\"cbSearchIn\"");
    ASSERT_NE(label, std::string::npos);
    // rfind finds the start of the tag that holds the for attribute, so the attribute sits on a
    // label rather than on another element.
    EXPECT_EQ(html.substr(html.rfind('<', label), 7), "<label ");
    EXPECT_NE(html.find(">Suchen in:</label>", label), std::string::npos);
    click("btnFilter", {{"edFilter", "weiß"}});
    EXPECT_TRUE(resultIds(page()).empty()) << "no title holds the author's name";
    // The title search upper-cases the term into a LIKE pattern, and the memo shows that pattern.
    EXPECT_EQ(page().IWMemo1->text(), "WHERE Upper(b.Title) LIKE '%WEIß%'");
}

// Each word becomes its own OR group over nine fields, the groups are joined by AND, and the words
// are bound rather than written into the statement.
TEST_F(EveryFieldSearch, TheDatabaseAnswersWithTheWordsBoundWhileThereIsNoIndex) {
    for (const FoundCase& c : kFound) {
        SCOPED_TRACE(c.term);
        EXPECT_EQ(searchEveryField(c.term), c.ids);
    }
    size_t mark = app->logMark();
    EXPECT_EQ(searchEveryField("weiß o'neill"), std::vector<int>{});
    const std::string group =
        "(b.TITLE CONTAINING cast(? as varchar(8191)) OR b.SUBTITLE CONTAINING cast(? as "
        "varchar(8191)) OR b.SUBTITLE2 CONTAINING cast(? as varchar(8191)) OR a.LastName "
        "CONTAINING cast(? as varchar(8191)) OR a.FirstName CONTAINING cast(? as varchar(8191)) "
        "OR b.KEYWORDS CONTAINING cast(? as varchar(8191)) OR b.SUBJECT CONTAINING cast(? as "
        "varchar(8191)) OR b.ISBN CONTAINING cast(? as varchar(8191)) OR b.BARCODE CONTAINING "
        "cast(? as varchar(8191)))";
    EXPECT_THAT(statementTail(),
                ElementsAre("WHERE " + group, "  AND " + group, "ORDER BY b.Title ASC, b.ID ASC"));
    // Each group binds nine parameters. Indexes 0 to 8 belong to the first word and 9 to 17 to the
    // second, so index 8 is "weiß" (barcode) and index 9 is "o'neill" (title).
    db::Params& params = page().ZQuery1.params();
    EXPECT_EQ(std::get<std::string>(params.at(8).value()), "weiß");
    EXPECT_EQ(std::get<std::string>(params.at(9).value()), "o'neill");
    EXPECT_EQ(user().BuchFilter, "weiß o'neill");
    EXPECT_EQ(page().cbSearchIn->itemIndex(), 1);
    // Only the click and one render are logged for the search.
    EXPECT_THAT(app->logSince(mark),
                ElementsAre("btnFilterClick", "btnFilterClick ende", "IWAppFormRender"));
    // The memo says the same with the words as literals, runnable as a
    // free clause.
    const std::string memo = page().IWMemo1->text();
    EXPECT_EQ(memo.rfind("WHERE (b.TITLE CONTAINING 'weiß' OR b.SUBTITLE CONTAINING 'weiß' OR ", 0),
              0u);
    // In the memo, the apostrophe is doubled inside the literal.
    EXPECT_NE(memo.find(") AND (b.TITLE CONTAINING 'o''neill' OR "), std::string::npos);
    // Running the memo's line as a free clause finds the same book the search does.
    click("bntSQL", {{"IWMemo1", pages::memoLine("gebirge alpen", data::SearchField::Every)}});
    EXPECT_EQ(resultIds(page()), std::vector<int>{40});
}

TEST_F(EveryFieldSearch, ASortClickSortsTheSearchTheMemoStillShows) {
    EXPECT_EQ(searchEveryField("käthe 0").size(), 47u);
    // Posting the memo unchanged keeps the search as the list's condition. The search was ordered
    // by title ascending, and this click on column 0 turns it descending.
    click("IWDBGrid1", {{"IWMemo1", page().IWMemo1->text()}}, "t0");
    EXPECT_EQ(statementTail().back(), "ORDER BY TITLE DESC, b.ID DESC");
    EXPECT_EQ(statementTail().size(), 3u) << "the search's own lines";
    std::vector<int> ids = resultIds(page());
    EXPECT_EQ(ids.front(), 95);
    EXPECT_EQ(ids.size(), 47u);
    // An edited memo is the visitor's own condition.
    click("IWDBGrid1", {{"IWMemo1", "WHERE b.ID < 5"}}, "t0");
    EXPECT_EQ(resultIds(page()), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(user().BuchFilter, "käthe 0");
}

TEST_F(EveryFieldSearch, TheIndexAnswersAsTheDatabaseDoesForUnfoldedWords) {
    // The database's answers are collected before the index starts, because afterwards the pages
    // answer from the index.
    std::vector<std::vector<int>> database;
    for (const FoundCase& c : kFound) database.push_back(searchEveryField(c.term));
    startIndex();
    for (std::size_t i = 0; i < std::size(kFound); ++i) {
        if (std::string(kFound[i].term) == "01 WEISS") continue;  // the index folds ß
        SCOPED_TRACE(kFound[i].term);
        std::vector<int> indexed = searchEveryField(kFound[i].term);
        EXPECT_EQ(indexed, database[i]);
    }
    // With ß folded, the upper-case spelling finds the same five books as "weiß 01".
    EXPECT_EQ(searchEveryField("01 WEISS"), (std::vector<int>{11, 13, 15, 17, 19}));
    // Sorted by another column, from the index too.
    searchEveryField("käthe 0");
    click("IWDBGrid1", {{"IWMemo1", page().IWMemo1->text()}}, "t1");
    std::vector<int> ids = resultIds(page());
    EXPECT_EQ(ids.size(), 47u);
    EXPECT_EQ(ids.front(), 95);
    EXPECT_EQ(ids.back(), 3);
}

TEST_F(EveryFieldSearch, TheSearchAddressChoosesTheFieldWithInAlle) {
    // The address answers with a redirect and keeps the term as typed, even when it finds nothing.
    EXPECT_EQ(browser->get("/suche?begriff=geb%C3%BCrge+alpen&in=alle").status, 303);
    browser->get("/");
    EXPECT_EQ(page().cbSearchIn->itemIndex(), 1);
    EXPECT_EQ(user().BuchFilter, "gebürge alpen");
    browser->get("/suche?begriff=gebirge+alpen&in=alle");
    browser->get("/");
    EXPECT_EQ(resultIds(page()), std::vector<int>{40});
    // Without it, the title search.
    browser->get("/suche?begriff=gebirge+alpen");
    browser->get("/");
    EXPECT_EQ(page().cbSearchIn->itemIndex(), 0);
    EXPECT_TRUE(resultIds(page()).empty());
    EXPECT_EQ(page().IWMemo1->text(), "WHERE Upper(b.Title) LIKE '%GEBIRGE ALPEN%'");
}

TEST_F(EveryFieldSearch, ASearchThatFindsNothingOffersCorrectionsAsSearchLinks) {
    startIndex();
    // Runs once with the title choice and once with every field; each correction must keep the
    // choice it came from.
    for (const char* choice : {"0", kEveryField}) {
        SCOPED_TRACE(choice);
        click("btnFilter", {{"edFilter", "Sterme"}, {"cbSearchIn", choice}});
        ASSERT_TRUE(resultIds(page()).empty());
        const auto& links = page().lblCorrections->links();
        ASSERT_FALSE(links.empty());
        EXPECT_LE(links.size(), 3u);
        const std::string address = links.front().address;
        // The link is the search address for the suggested word, with the same field choice.
        EXPECT_EQ(address,
                  pages::searchAddressFor(links.front().caption, choice == std::string("0")
                                                                     ? data::SearchField::Title
                                                                     : data::SearchField::Every));
        // Right after the search, in a polite live region.
        const std::string& html = browser->html();
        std::size_t line = html.find("id=\"lblCorrections\"");
        ASSERT_NE(line, std::string::npos);
        // The corrections line follows the search button in the page, so a screen reader reaches
        // it right after the search.
        EXPECT_LT(html.find("id=\"btnFilter\""), line);
        // The status role must sit on the line's own element, within the next 200 characters.
        EXPECT_NE(html.substr(line, 200).find("role=\"status\""), std::string::npos);
        EXPECT_NE(html.find(">Meinten Sie: <a class=\"tx-link\" href=\"/suche?begriff="),
                  std::string::npos)
            << html.substr(line, 300);
        // The link runs that search.
        browser->get(address);
        // The search address redirects, so the result shows on the next load of the page.
        browser->get("/");
        EXPECT_EQ(resultIds(page()), std::vector<int>{96});
        // A search that finds something clears the corrections.
        EXPECT_TRUE(page().lblCorrections->links().empty());
        EXPECT_EQ(browser->html().find("Meinten Sie"), std::string::npos);
    }
    // Nothing close: no line.
    click("btnFilter", {{"edFilter", "qxqxqxqx"}, {"cbSearchIn", "0"}});
    EXPECT_TRUE(page().lblCorrections->links().empty());
    EXPECT_EQ(browser->html().find("Meinten Sie"), std::string::npos);
}

}  // namespace
}  // namespace pagetest
