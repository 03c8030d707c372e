// The grid draws the block of rows that holds the current row, asks its
// source for those rows only, and marks, colours and escapes them.
#include <gtest/gtest.h>

#include <climits>

#include "tests/web/app_fixture.h"
#include "web/controls/data_grid.h"

namespace webtest {
namespace {

TEST(RowBlock, HoldsTheCurrentRow) {
    struct Case {
        // Current row and row limit, then the first and last row of the block expected for them.
        int current, limit, first, last;
    };
    // Blocks are aligned to the limit: 27 with limit 20 lies in 21..40, 20 in 1..20 and 95 in
    // 81..100. Row 0 is treated like row 1, and limit 0 gives a single block 1..INT_MAX.
    const Case cases[] = {
        {27, 20, 21, 40},  {20, 20, 1, 20}, {21, 20, 21, 40}, {1, 20, 1, 20},    {86, 10, 81, 90},
        {95, 20, 81, 100}, {0, 20, 1, 20},  {5, 1, 5, 5},     {75, 50, 51, 100}, {3, 0, 1, INT_MAX},
    };
    for (const Case& c : cases) {
        web::RowBlock block = web::rowBlock(c.current, c.limit);
        EXPECT_EQ(block.first, c.first) << c.current << " / " << c.limit;
        EXPECT_EQ(block.last, c.last) << c.current << " / " << c.limit;
    }
}

class DataGridDrawing : public AppFixture {
  protected:
    // Draws the page again and returns the rows the source was asked for.
    std::set<int> draw(int current, int limit) {
        // Sets the source's current row and the grid's limit, then clears the source's counters,
        // so only this drawing's requests are recorded.
        TestMainForm& form = mainForm(browser);
        form.rows.setCurrentRow(current);
        form.grdRows->setRowLimit(limit);
        form.rows.rowsAsked.clear();
        form.rows.countAsked = 0;
        // Drawing happens during this GET, which is when the grid asks the source for rows.
        browser.get();
        return form.rows.rowsAsked;
    }
    // One page is loaded before every test, so mainForm finds a session and its form.
    void SetUp() override { browser.get(); }
};

TEST_F(DataGridDrawing, AsksOnlyForTheRowsOfItsBlock) {
    std::set<int> asked = draw(27, 20);
    EXPECT_EQ(*asked.begin(), 21);
    EXPECT_EQ(*asked.rbegin(), 40);
    // When a limit is set, the grid never asks the source for its row count.
    EXPECT_EQ(mainForm(browser).rows.countAsked, 0);
    EXPECT_NE(browser.html().find("Titel 021"), std::string::npos);
    EXPECT_NE(browser.html().find("Titel 040"), std::string::npos);
    // The rows just outside the block, 20 and 41, are not drawn.
    EXPECT_EQ(browser.html().find("Titel 020"), std::string::npos);
    EXPECT_EQ(browser.html().find("Titel 041"), std::string::npos);
}

TEST_F(DataGridDrawing, TheLastBlockIsShorter) {
    std::set<int> asked = draw(86, 20);
    EXPECT_EQ(*asked.begin(), 81);
    // The source has 95 rows, so block 81..100 ends early; looking one row past the end, at 96, to
    // find that end is allowed.
    EXPECT_LE(*asked.rbegin(), 96) << "one look past the end at most";
    EXPECT_NE(browser.html().find("Titel 095"), std::string::npos);
    // One header row plus rows 81 to 95.
    EXPECT_EQ(occurrences(browser.html(), "<tr"), 1 + 15);
    EXPECT_EQ(mainForm(browser).rows.countAsked, 0);
}

TEST_F(DataGridDrawing, LimitZeroDrawsAllRows) {
    draw(50, 0);
    // With no limit, the grid asks for the row count once and draws all 95 rows under the header.
    EXPECT_EQ(mainForm(browser).rows.countAsked, 1);
    EXPECT_EQ(occurrences(browser.html(), "<tr"), 1 + 95);
}

TEST_F(DataGridDrawing, AClosedSourceDrawsTheTitlesOnly) {
    mainForm(browser).rows.setOpen(false);
    std::set<int> asked = draw(27, 20);
    // A closed source is asked for no rows; only the header row and the caption remain.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(occurrences(browser.html(), "<tr"), 1);
    EXPECT_NE(browser.html().find("<caption>Ergebnisliste</caption>"), std::string::npos);
}

TEST_F(DataGridDrawing, MarksTheCurrentRowAndColoursEverySecondRow) {
    draw(27, 20);
    const std::string& html = browser.html();
    // The indicator cell shows '*' for the current row and a space for the other 19 rows of the
    // block.
    EXPECT_EQ(occurrences(html, "<td class=\"tx-ind\">*</td>"), 1);
    EXPECT_EQ(occurrences(html, "<td class=\"tx-ind\"> </td>"), 19);
    EXPECT_EQ(occurrences(html, "class=\"tx-cur\""), 1);
    std::size_t current = html.find("class=\"tx-cur\"");
    EXPECT_NE(html.find("Titel 027", current), std::string::npos);
    // The marked row is 27, and it comes before row 28.
    EXPECT_LT(html.find("Titel 027", current), html.find("Titel 028"));
    // Rows 22, 24, … 40 but not the current row 27 (odd anyway): ten rows.
    EXPECT_EQ(occurrences(html, "<tr style=\"background:#f0f0f0;\">"), 10);
    // The current row has a colour of its own instead of the alternating one.
    EXPECT_NE(html.find("style=\"background:skyblue;\""), std::string::npos);
}

TEST_F(DataGridDrawing, TitlesAreMarkupAndCellsAreEscaped) {
    // Gives row 27 cell text with markup characters, to check that they are escaped.
    mainForm(browser).rows.setText(27, "TITLE", "<b>Fisch & Fleisch</b>");
    draw(27, 20);
    const std::string& html = browser.html();
    // Column 0 starts with a markup title inside its t0 link; its cells link with c0 and the row's
    // value, here 1027 for row 27.
    EXPECT_NE(html.find("data-arg=\"t0\"><i>Titel</i></a>"), std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;Fisch &amp; Fleisch&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(html.find("<b>Fisch"), std::string::npos);
    EXPECT_NE(html.find("<th style=\"width:200px;\">"), std::string::npos);
    EXPECT_NE(html.find("data-arg=\"c0:1027\""), std::string::npos);
}

TEST_F(DataGridDrawing, TitlesAreTextUnlessTheColumnAskedForMarkup) {
    TestMainForm& form = mainForm(browser);
    // Column 1 has a click on its title (a link), column 2 none.
    form.grdRows->column(1).setTitle("<b>Autor</b> & Co");
    // Column 2's title is drawn in a plain header cell, not in a link.
    form.grdRows->column(2).setTitle("<i>ID</i>");
    draw(27, 20);
    const std::string& html = browser.html();
    // setTitle makes the title text, so it is escaped inside the title link and in the plain
    // header cell alike.
    EXPECT_NE(html.find("data-arg=\"t1\">&lt;b&gt;Autor&lt;/b&gt; &amp; Co</a>"), std::string::npos);
    EXPECT_NE(html.find(">&lt;i&gt;ID&lt;/i&gt;</th>"), std::string::npos);
    EXPECT_EQ(html.find("<b>Autor"), std::string::npos);
    EXPECT_EQ(html.find("<i>ID"), std::string::npos);

    // Asking for markup, and plain text again afterwards.
    form.grdRows->column(2).setTitleMarkup("<i>ID</i>");
    draw(27, 20);
    // setTitleMarkup writes the title without escaping it.
    EXPECT_NE(browser.html().find("><i>ID</i></th>"), std::string::npos);
    // setTitle on column 0 replaces its markup title with text, as the escaped t0 link shows.
    form.grdRows->column(0).setTitle("<i>Titel</i>");
    draw(27, 20);
    EXPECT_NE(browser.html().find("data-arg=\"t0\">&lt;i&gt;Titel&lt;/i&gt;</a>"), std::string::npos);
}

}  // namespace
}  // namespace webtest
