// Title search, free clause and sorting: statement texts, bound terms, the
// memo's title filter line, the sort sequence and the failure handling.
#include "data/free_clause_check.h"
#include "data/statements.h"
#include "tests/pages/page_fixture.h"
#include "web/controls/edit.h"
#include "web/controls/memo.h"

namespace pagetest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Fixture for the title search tests. SetUp adds titles 96 to 98 as the owner: one with an umlaut,
// one with an apostrophe (doubled inside the SQL literal) and one whose title holds the ISBN of
// title 1. With the fixture's other titles, the empty search then lists 98 rows.
class TitleSearch : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        app->catalogue.executeAsOwner(
            "INSERT INTO books (ID, TITLE) VALUES (96, 'Der Müller und das Meer')");
        app->catalogue.executeAsOwner(
            "INSERT INTO books (ID, TITLE) VALUES (97, 'O''Brien erzählt')");
        app->catalogue.executeAsOwner(
            "INSERT INTO books (ID, TITLE) VALUES (98, 'Über 9783161484100')");
    }

    // Sends the term in edFilter together with the btnFilter click, in one request. Returns the
    // ids of the result list that the page then shows.
    std::vector<int> search(const std::string& term) {
        click("btnFilter", {{"edFilter", term}});
        return resultIds(page());
    }

    // Takes the lines after the shared head. It skips data::resultListHead().size() lines, so the
    // tests do not hard-code the head's length.
    std::vector<std::string> statementTail() {
        const auto& lines = page().ZQuery1.sql().lines();
        return {lines.begin() + static_cast<std::ptrdiff_t>(data::resultListHead().size()),
                lines.end()};
    }
};

// Both ends are included, so range(90, 95) gives six ids. A from greater than to gives an empty
// vector.
std::vector<int> range(int from, int to) {
    std::vector<int> ids;
    for (int id = from; id <= to; ++id) ids.push_back(id);
    return ids;
}

TEST_F(TitleSearch, BuildsTheStatementWithTheTermBoundAndLogsItsLines) {
    // The mark is taken before the click, so logSince sees only the entries that this search
    // writes.
    size_t mark = app->logMark();
    EXPECT_EQ(search("müller"), std::vector<int>{96});

    const auto& lines = page().ZQuery1.sql().lines();
    // The 12 lines are the 8 head lines plus the 4 tail lines checked below: three conditions and
    // the order line.
    ASSERT_EQ(lines.size(), 12u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(lines[i], data::resultListHead()[i]);
    EXPECT_THAT(statementTail(),
                ElementsAre("WHERE Upper(b.Title) LIKE cast(? as varchar(8191))",
                            "  OR b.ISBN = cast(? as varchar(8191))",
                            "  OR b.BARCODE = cast(? as varchar(8191))",
                            "ORDER BY b.Title ASC, b.ID ASC"));
    // The title parameter is upper-cased and wrapped in % for LIKE. The ISBN and barcode
    // parameters keep the term exactly as typed, for plain equality.
    db::Params& params = page().ZQuery1.params();
    EXPECT_EQ(std::get<std::string>(params.at(0).value()), "%MÜLLER%");
    EXPECT_EQ(std::get<std::string>(params.at(1).value()), "müller");
    EXPECT_EQ(std::get<std::string>(params.at(2).value()), "müller");

    EXPECT_EQ(user().BuchFilter, "müller");
    // The only match, 96, becomes the session's current title.
    EXPECT_EQ(user().BookID, 96);
    // The memo shows the condition with the pattern written as a literal, not as a placeholder.
    EXPECT_EQ(page().IWMemo1->text(), "WHERE Upper(b.Title) LIKE '%MÜLLER%'");
    EXPECT_THAT(app->logSince(mark),
                ElementsAre("btnFilterClick", "btnFilterClick ende", "IWAppFormRender"));
}

TEST_F(TitleSearch, SelectsByTitlePatternIsbnOrBarcode) {
    struct Case {
        std::string term;
        std::vector<int> ids;
    };
    // Expected ids come in the statement's order, by title and then by id.
    const Case cases[] = {
        {"straße", {1}},             // ß has no one-letter upper case and stays
        {"O'Brien", {97}},           // an apostrophe simply works
        {"9783161484100", {1, 98}},  // the ISBN, and a title holding it
        {"T000005", {5}},            // the barcode
        {"titel 09", range(90, 95)},
        {"Titel_09", range(90, 95)},  // _ and % stay wildcards of the pattern
        {"Titel%9", {9, 19, 29, 39, 49, 59, 69, 79, 89, 90, 91, 92, 93, 94, 95}},
        {" Titel 003", {}},  // blanks stay part of the term
        {"nichts dergleichen", {}},
        {std::string(300, 'x'), {}},  // longer than any column: no match, no error
    };
    for (const Case& c : cases) {
        const std::vector<int>& expected = c.ids;
        // The term is streamed into each failure message to tell the cases apart.
        EXPECT_EQ(search(c.term), expected) << c.term;
        EXPECT_EQ(user().BuchFilter, c.term);
        // BookID follows the first listed row, and is 0 when the list is empty.
        EXPECT_EQ(user().BookID, expected.empty() ? 0 : expected.front()) << c.term;
        EXPECT_TRUE(shownMessages(browser->html()).empty()) << c.term;
    }
}

TEST_F(TitleSearch, EmptyTermListsEveryTitle) {
    // An empty term becomes the pattern '%%', which matches every title.
    EXPECT_EQ(search("").size(), 98u);
    EXPECT_EQ(page().IWMemo1->text(), "WHERE Upper(b.Title) LIKE '%%'");
}

TEST_F(TitleSearch, LongTermsGiveTheListTheyCanMatchAndOverlongOnesAreRefused) {
    const std::string isbn = "9783161484100";  // the ISBN of title 1
    struct Case {
        std::string term;
        size_t titles;
    };
    // Every term here is exactly 4000 characters long, the largest length that is taken. 13 ISBN
    // characters plus 3987 blanks, and 8 plus 3992, both come to 4000.
    const Case cases[] = {
        {std::string(4000, 'x'), 0},              // the longest term taken
        {std::string(4000, '%'), 98},             // one wildcard, written many times
        {isbn + std::string(3987, ' '), 1},       // equal to the ISBN but for trailing blanks
        {"titel 01" + std::string(3992, ' '), 0}  // LIKE keeps the blanks
    };
    for (const Case& c : cases) {
        // The trace shows only the first 20 characters and the length, because the full terms are
        // too long to read.
        SCOPED_TRACE(c.term.substr(0, 20) + "... (" + std::to_string(c.term.size()) + ")");
        std::vector<int> ids = search(c.term);
        EXPECT_TRUE(shownMessages(browser->html()).empty());
        EXPECT_EQ(ids.size(), c.titles);
    }

    // A longer term is refused before anything keeps it: the entry, the
    // session's term and the list stay as the last search left them.
    search("Titel 01");
    std::string umlauts;
    // 4001 characters, each two bytes in UTF-8, so the term is over the limit in either count.
    for (int i = 0; i < 4001; ++i) umlauts += "\u00e4";
    for (const std::string& term : {std::string(4001, 'x'), umlauts}) {
        // 10 is the list left by the search for "Titel 01". The refused term neither replaces it
        // nor reruns it.
        EXPECT_EQ(search(term).size(), 10u);
        EXPECT_THAT(shownMessages(browser->html()),
                    ElementsAre(ShownMessage{"box",
                                             "Der Suchbegriff ist zu lang (h\u00f6chstens "
                                             "4000 Zeichen)."}));
        EXPECT_EQ(page().edFilter->text(), "Titel 01");
        EXPECT_EQ(user().BuchFilter, "Titel 01");
    }
}

TEST_F(TitleSearch, MemoDoublesAnApostropheSoThatRunningItSelectsTheSame) {
    search("o'brien");
    // The apostrophe is doubled in the memo's literal, so the text can be run again as a free
    // clause.
    EXPECT_EQ(page().IWMemo1->text(), "WHERE Upper(b.Title) LIKE '%O''BRIEN%'");
    click("bntSQL", {{"IWMemo1", page().IWMemo1->text()}});
    EXPECT_TRUE(shownMessages(browser->html()).empty());
    EXPECT_EQ(resultIds(page()), std::vector<int>{97});
}

// The test expects a click on the column that is already sorted to flip the direction. A click on
// another column keeps the current direction. The search starts with Title ASC, so the first click
// gives DESC.
TEST_F(TitleSearch, SortSequenceOfColumnTitles) {
    search("Titel 00");
    struct Step {
        int column;
        const char* field;
        const char* direction;
    };
    const Step steps[] = {{0, "TITLE", " DESC"},
                          {0, "TITLE", " ASC"},
                          {0, "TITLE", " DESC"},
                          {1, "Barcode", " DESC"},
                          {1, "Barcode", " ASC"}};
    for (const Step& step : steps) {
        size_t mark = app->logMark();
        // The third argument addresses the header of the given column.
        click("IWDBGrid1", {}, "t" + std::to_string(step.column));
        EXPECT_EQ(user().Sortierfeld, step.field);
        EXPECT_EQ(user().Sortierfolge, step.direction);
        // The id tiebreak takes the same direction as the chosen column.
        EXPECT_EQ(page().ZQuery1.sql().lines().back(),
                  std::string("ORDER BY ") + step.field + step.direction + ", b.ID" + step.direction);
        // The memo's title filter line is the condition.
        EXPECT_EQ(page().ZQuery1.sql().lines()[8], "WHERE Upper(b.Title) LIKE '%TITEL 00%'");
        std::vector<int> ids = resultIds(page());
        // The test expects titles 3 to 9 in the same order under both columns, only reversed for
        // DESC.
        std::vector<int> ascending = range(3, 9);
        EXPECT_EQ(ids, std::string(step.direction) == " ASC"
                           ? ascending
                           : std::vector<int>(ascending.rbegin(), ascending.rend()));
        EXPECT_THAT(app->logSince(mark), ElementsAre("bntSQLClick", "IWAppFormRender"));
    }
    search("Titel 01");
    // A new search keeps the session's sort field and direction.
    EXPECT_EQ(page().ZQuery1.sql().lines().back(), "ORDER BY Barcode ASC, b.ID ASC");
}

TEST_F(TitleSearch, FreeClauseRunsTheTypedConditionAndLeavesBookId) {
    search("Titel 050");
    ASSERT_EQ(user().BookID, 50);
    size_t mark = app->logMark();
    // The clause spans two lines joined by CR LF, and it refers to the author alias a.
    click("bntSQL", {{"IWMemo1", "WHERE b.ID = 5\r\n  OR a.LastName = 'Weiß' AND b.ID < 10"}});
    EXPECT_EQ(resultIds(page()), (std::vector<int>{3, 5, 7, 9}));
    // The cursor stands on the first row, yet the free clause leaves the session's BookID at 50.
    EXPECT_EQ(page().ZQuery1.recNo(), 1);
    EXPECT_EQ(user().BookID, 50);
    EXPECT_EQ(page().ZQuery1.sql().lines()[8],
              "WHERE b.ID = 5\r\n  OR a.LastName = 'Weiß' AND b.ID < 10");
    // After the answer the memo holds the last search's line again.
    EXPECT_EQ(page().IWMemo1->text(), "WHERE Upper(b.Title) LIKE '%TITEL 050%'");
    EXPECT_THAT(app->logSince(mark), ElementsAre("bntSQLClick", "IWAppFormRender"));

    // An empty memo gives no condition, so all 98 titles are listed.
    click("bntSQL", {{"IWMemo1", ""}});
    EXPECT_EQ(resultIds(page()).size(), 98u);
}

TEST_F(TitleSearch, RefusedOrRejectedClauseClosesTheListAndPagingFails) {
    search("Titel");
    // BookID is set by hand to check that neither a failure nor paging changes it.
    user().BookID = 42;
    // The first two clauses are stopped by the free clause check before they reach the database.
    // The third one is passed on and fails in the database.
    const char* clauses[] = {
        "WHERE b.ID IN (SELECT r.ID FROM readers r)",  // refused: reads beyond the catalogue
        "WHERE b.ID = 1 ORDER BY b.ID",                // refused: an order line of its own
        "WHERE b.Title =",                             // rejected by the database
    };
    for (const char* clause : clauses) {
        std::vector<ShownMessage> shown = click("bntSQL", {{"IWMemo1", clause}});
        ASSERT_EQ(shown.size(), 1u) << clause;
        EXPECT_EQ(shown[0].kind, "box");
        EXPECT_FALSE(page().ZQuery1.isOpen()) << clause;
        // With the list closed, the page carries no tx-cur mark at all.
        EXPECT_THAT(browser->html(), ::testing::Not(HasSubstr("tx-cur")));

        // Paging on the closed dataset surfaces the dataset's own error as a message.
        shown = click("btnNext");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "ZQuery1: Operation bei geschlossener Datenmenge nicht möglich");
        EXPECT_EQ(user().BookID, 42);
    }
    std::vector<std::string> log = app->debugLog();
    // The expected log entry is built from data::freeClauseProblem for the first clause, so the
    // test does not repeat the check's wording.
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Exception = EFreeClauseError\n\rException message = " +
                            *data::freeClauseProblem(clauses[0])),
              log.end());
    // A new search opens the list again.
    EXPECT_EQ(search("Titel 095"), std::vector<int>{95});
}

}  // namespace
}  // namespace pagetest
