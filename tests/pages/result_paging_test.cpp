// Paging: the eight moves with their arithmetic, BookID after each, the
// page-size change, and the lazily fetched result list.
#include <string>

#include "tests/pages/page_fixture.h"
#include "tests/web/in_process_browser.h"
#include "web/controls/button.h"
#include "web/controls/combo_box.h"
#include "web/controls/data_grid.h"
#include "web/controls/memo.h"

namespace pagetest {
namespace {

using Handler = void (pages::TfrmBuchliste::*)();
using P = pages::TfrmBuchliste;

class ResultPaging : public PageTest {
  protected:
    // A result list of the first `count` titles (ordered by title), page
    // size n, row `row` current.
    void prepare(int count, int n, int row) {
        inRequest([&](P& p) {
            const auto& items = p.iwComboLines->items();
            p.iwComboLines->setItemIndex(static_cast<int>(
                std::find(items.begin(), items.end(), std::to_string(n)) - items.begin()));
            p.iwComboLinesChange();
            p.IWMemo1->setText("WHERE b.ID <= " + std::to_string(count));
            p.bntSQLClick();
            if (row > 1) p.ZQuery1.moveTo(row);
        });
    }

    int move(Handler handler) {
        inRequest([&](P& p) { (p.*handler)(); });
        return page().ZQuery1.recNo();
    }

    int idOfRow(int row) {
        int id = 0;
        inRequest(
            [&](P& p) { id = p.ZQuery1.fieldAt(row, p.ZQuery1.fieldIndex("ID")).asInteger(); });
        return id;
    }

    // The data rows the grid draws in the page's last answer.
    int drawnRows() { return webtest::occurrences(browser->html(), "<td class=\"tx-ind\""); }
};

TEST_F(ResultPaging, MovesFollowTheirArithmetic) {
    struct Case {
        int n, count, from;
        Handler move;
        const char* name;
        int to;
    };
    const Case cases[] = {
        {20, 95, 21, &P::btnBack10Click, "btnBack10", 1},
        {20, 95, 61, &P::btnNext10Click, "btnNext10", 75},  // clamped to C - N
        {20, 95, 75, &P::btnNext10Click, "btnNext10", 75},
        {20, 95, 1, &P::btnNext50Click, "btnNext50", 75},  // C - N as well, not C - 5N
        {20, 95, 1, &P::btnNext10Click, "btnNext10", 21},
        {20, 95, 50, &P::btnEndClick, "btnEnd", 86},  // a fixed 9 back from the last row
        {10, 95, 1, &P::btnEndClick, "btnEnd", 86},
        {10, 95, 80, &P::btnBack50Click, "btnBack50", 30},
        {10, 95, 40, &P::btnBack50Click, "btnBack50", 1},
        {10, 95, 5, &P::btnNext50Click, "btnNext50", 55},
        {20, 15, 10, &P::btnNext10Click, "btnNext10", 1},  // C - N negative
        {20, 15, 10, &P::btnNext50Click, "btnNext50", 1},
        {20, 5, 1, &P::btnEndClick, "btnEnd", 1},
        {20, 95, 1, &P::btnBackClick, "btnBack", 1},
        {20, 95, 1, &P::btnBack10Click, "btnBack10", 1},
        {20, 95, 1, &P::btnBack50Click, "btnBack50", 1},
        {20, 95, 50, &P::btnBackClick, "btnBack", 49},
        {20, 95, 50, &P::btnNextClick, "btnNext", 51},
        {20, 95, 95, &P::btnNextClick, "btnNext", 95},
        {20, 95, 60, &P::btnStartClick, "btnStart", 1},
    };
    for (const Case& c : cases) {
        prepare(c.count, c.n, c.from);
        user().BookID = -1;
        EXPECT_EQ(move(c.move), c.to)
            << c.name << " N=" << c.n << " C=" << c.count << " R=" << c.from;
        EXPECT_EQ(user().BookID, idOfRow(c.to)) << c.name;
    }
}

TEST_F(ResultPaging, EveryMoveOnAnEmptyListGivesBookIdZero) {
    prepare(0, 20, 1);
    for (Handler handler :
         {&P::btnStartClick, &P::btnBack50Click, &P::btnBack10Click, &P::btnBackClick,
          &P::btnNextClick, &P::btnNext10Click, &P::btnNext50Click, &P::btnEndClick}) {
        user().BookID = -1;
        EXPECT_EQ(move(handler), 0);
        EXPECT_EQ(user().BookID, 0);
    }
}

TEST_F(ResultPaging, EveryMoveOnAClosedListFailsBeforeBookIdIsTouched) {
    user().BookID = 42;
    for (const char* button : {"btnStart", "btnBack50", "btnBack10", "btnBack", "btnNext",
                               "btnNext10", "btnNext50", "btnEnd"}) {
        std::vector<ShownMessage> shown = click(button);
        EXPECT_EQ(shown,
                  (std::vector<ShownMessage>{
                      {"box", "ZQuery1: Operation bei geschlossener Datenmenge nicht möglich"}}))
            << button;
        EXPECT_EQ(user().BookID, 42) << button;
    }
}

TEST_F(ResultPaging, ButtonsMoveAndTheGridShowsTheBlockOfTheCurrentRow) {
    click("btnFilter", {{"edFilter", ""}});  // all 95 titles, first row current
    EXPECT_EQ(drawnRows(), 20);
    click("btnEnd");
    EXPECT_EQ(page().ZQuery1.recNo(), 86);
    EXPECT_EQ(drawnRows(), 15);  // rows 81 to 95
    EXPECT_EQ(webtest::occurrences(browser->html(), "<td class=\"tx-ind\">*</td>"), 1);
    click("btnBack10");
    EXPECT_EQ(page().ZQuery1.recNo(), 66);
    EXPECT_EQ(user().BookID, idOfRow(66));
}

TEST_F(ResultPaging, OnlyTheRowsTheGridDrawsAreRead) {
    // The list is its ids, so the count is known without reading rows; and
    // without a catalogue index every answer reads the rows it draws anew.
    click("btnFilter", {{"edFilter", ""}});
    EXPECT_EQ(page().ZQuery1.fetchedRows(), 20);  // the first block
    click("btnNext10");
    EXPECT_EQ(page().ZQuery1.fetchedRows(), 20);  // the second
    click("btnEnd");
    EXPECT_EQ(page().ZQuery1.fetchedRows(), 15);  // the last, rows 81 to 95
}

TEST_F(ResultPaging, PickingFiftyAtRow75ChangesCaptionsRowLimitAndHeight) {
    prepare(95, 20, 75);
    user().BookID = 7;
    click("iwComboLines", {{"iwComboLines", "2"}});
    P& p = page();
    EXPECT_EQ(p.iwComboLines->text(), "50");
    EXPECT_EQ(p.btnBack50->caption(), "<<250");
    EXPECT_EQ(p.btnBack10->caption(), "<50");
    EXPECT_EQ(p.btnNext10->caption(), "50>");
    EXPECT_EQ(p.btnNext50->caption(), "250>>");
    EXPECT_EQ(p.btnStart->caption(), "|<");
    EXPECT_EQ(p.btnBack->caption(), "< 1");
    EXPECT_EQ(p.btnNext->caption(), "1 >");
    EXPECT_EQ(p.btnEnd->caption(), ">|");
    EXPECT_EQ(p.IWDBGrid1->rowLimit(), 50);
    EXPECT_EQ(p.IWDBGrid1->height(), 1438);
    EXPECT_EQ(p.ZQuery1.recNo(), 75);
    EXPECT_EQ(user().BookID, 7);
    EXPECT_EQ(drawnRows(), 45);  // rows 51 to 95
}

}  // namespace
}  // namespace pagetest
