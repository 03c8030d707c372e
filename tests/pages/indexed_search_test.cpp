// The title search answered from the catalogue index: the same list as the
// database gives, rows read only for the block shown, a deleted title never
// drawn, and the database answering while the index loads.
#include <thread>

#include "data/catalogue_index.h"
#include "pages/catalogue_index_use.h"
#include "tests/pages/page_fixture.h"
#include "web/controls/combo_box.h"
#include "web/controls/data_grid.h"

namespace pagetest {
namespace {

class IndexedSearch : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        data::CatalogueIndexOptions options;
        options.database = app->catalogue.webAccount();
        options.pollInterval = pollInterval();
        index_ = std::make_unique<data::CatalogueIndex>(options);
        index_->start();
        for (int i = 0; i < 500 && !index_->snapshot(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(index_->snapshot());
    }
    virtual std::chrono::milliseconds pollInterval() const { return std::chrono::milliseconds(100); }

    // Waits until the index has seen what another connection wrote.
    void waitForTheIndex() {
        std::optional<std::uint64_t> before = index_->changeMark();
        for (int i = 0; i < 500 && index_->changeMark() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_NE(index_->changeMark(), before);
    }

    void TearDown() override {
        pages::useCatalogueIndex(nullptr);
        index_.reset();
        PageTest::TearDown();
    }

    // Whether the list shown came from the index: its ids are the index's
    // own list, which its cache holds as well. The database's list is the
    // session's alone.
    bool fromTheIndex() {
        db::KeyList ids = page().ZQuery1.keyList();
        return ids && ids.use_count() > 2;  // the cache, the query and ids
    }

    // The ids of a search, or of a sort click, with and without the index.
    template <class Click>
    std::pair<std::vector<int>, std::vector<int>> bothWays(Click click) {
        pages::useCatalogueIndex(nullptr);
        click();
        EXPECT_FALSE(fromTheIndex());
        std::vector<int> database = resultIds(page());
        pages::useCatalogueIndex(index_.get());
        click();
        EXPECT_TRUE(fromTheIndex());
        return {resultIds(page()), database};
    }

    std::unique_ptr<data::CatalogueIndex> index_;
};

// An index that polls seldom, so that its picture (and the lists its
// cache holds) stays the same throughout a test.
class QuietIndex : public IndexedSearch {
  protected:
    std::chrono::milliseconds pollInterval() const override { return std::chrono::hours(1); }
};

TEST_F(QuietIndex, SearchAndSortGiveTheDatabasesList) {
    for (const char* term : {"titel 0", "", "Titel 01", "zzz", "%1_"}) {
        SCOPED_TRACE(term);
        auto [indexed, database] = bothWays([&] { click("btnFilter", {{"edFilter", term}}); });
        EXPECT_EQ(indexed, database);
    }
}

TEST_F(QuietIndex, SortClicksAnswerFromTheIndexInTheDatabasesOrder) {
    pages::useCatalogueIndex(index_.get());
    click("btnFilter", {{"edFilter", "titel"}});
    for (int column : {0, 0, 1, 2, 4, 6, 7, 8}) {
        click("IWDBGrid1", {}, "t" + std::to_string(column));
        ASSERT_TRUE(fromTheIndex());
        std::vector<int> indexed = resultIds(page());
        // The same statement in the database.
        pages::useCatalogueIndex(nullptr);
        std::string field = user().Sortierfeld, direction = user().Sortierfolge;
        inRequest([](pages::TfrmBuchliste& page) { page.bntSQLClick(); });
        EXPECT_FALSE(fromTheIndex());
        EXPECT_EQ(indexed, resultIds(page())) << field << direction;
        pages::useCatalogueIndex(index_.get());
    }
}

TEST_F(QuietIndex, SessionsShowingOneSearchShareOneListOfIds) {
    pages::useCatalogueIndex(index_.get());
    auto other = app->newBrowser();
    other->get("/");
    click("btnFilter", {{"edFilter", "titel"}});
    other->click("btnFilter", "", {{"edFilter", "titel"}});
    click("btnEnd");
    other->click("btnNext10");
    db::KeyList mine = page().ZQuery1.keyList();
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine, app->page(*other).ZQuery1.keyList());
    EXPECT_EQ(mine->size(), 93u);
    EXPECT_EQ(page().ZQuery1.recNo(), 84);
    EXPECT_EQ(app->page(*other).ZQuery1.recNo(), 21);
}

TEST_F(IndexedSearch, EndMoveReadsOnlyTheRowsShownAndDeletedTitlesAreNeverDrawn) {
    pages::useCatalogueIndex(index_.get());
    click("btnFilter", {{"edFilter", "titel"}});
    db::KeyList shared = page().ZQuery1.keyList();
    click("btnEnd");
    // 93 titles: row 84 is current, the block of rows 81 to 93 is drawn.
    EXPECT_EQ(page().ZQuery1.recNo(), 84);
    // The first page's block is kept beside it; none in between was read.
    EXPECT_LE(page().ZQuery1.fetchedRows(), 20 + 13);
    // Another program deletes a title of the block shown: once the index
    // has seen the change, the next answer leaves it out without reading
    // the list again.
    app->catalogue.executeAsOwner("DELETE FROM books WHERE ID = 90");
    waitForTheIndex();
    click("btnBack");
    std::vector<int> ids = resultIds(page());
    EXPECT_EQ(ids.size(), 92u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 90), 0);
    // The list is still the one shared: the session only notes what is gone.
    EXPECT_EQ(page().ZQuery1.keyList(), shared);
    EXPECT_EQ(shared->size(), 93u);
    EXPECT_THAT(browser->html(), ::testing::Not(::testing::HasSubstr("Titel 090")));
}

TEST_F(IndexedSearch, EndMoveWhenTheLastTitlesAreGoneDrawsTheRowsLeft) {
    pages::useCatalogueIndex(index_.get());
    click("btnFilter", {{"edFilter", "titel"}});
    // Another program deletes the titles of the list's last block (rows 81
    // to 93): the end move lands in it, finds them gone and shows the rows
    // that are left, the last one current.
    app->catalogue.executeAsOwner("DELETE FROM books WHERE ID >= 83");
    waitForTheIndex();
    EXPECT_TRUE(click("btnEnd").empty());
    EXPECT_EQ(page().ZQuery1.recNo(), 80);
    EXPECT_EQ(webtest::occurrences(browser->html(), "<td class=\"tx-ind\""), 20);
    EXPECT_EQ(webtest::occurrences(browser->html(), "<td class=\"tx-ind\">*</td>"), 1);
    EXPECT_THAT(browser->html(), ::testing::HasSubstr("Titel 082"));
}

TEST_F(IndexedSearch, CaptionsFollowTheSettingsOnceTheIndexSawTheChange) {
    pages::useCatalogueIndex(index_.get());
    click("btnFilter", {{"edFilter", "titel"}});
    app->catalogue.executeAsOwner("UPDATE settings SET FT1NAME = 'Standort'");
    waitForTheIndex();
    click("btnNext");
    EXPECT_EQ(page().IWDBGrid1->column(9).title(), "Standort");
    EXPECT_THAT(browser->html(), ::testing::HasSubstr("Titel 012"));
}

// An index that polls seldom: rows drawn are kept until this program writes.
class KeptRows : public QuietIndex {};

TEST_F(KeptRows, AreDrawnAgainUntilAnotherSessionOfThisProgramReserves) {
    pages::useCatalogueIndex(index_.get());
    click("btnFilter", {{"edFilter", "titel 00"}});
    ASSERT_TRUE(fromTheIndex());
    // Another program renames a title shown: the kept row is drawn until
    // the index would see it (an hour here).
    app->catalogue.executeAsOwner("UPDATE books SET title = 'Umbenannt' WHERE ID = 5");
    click("btnNext");
    EXPECT_THAT(browser->html(), ::testing::Not(::testing::HasSubstr("Umbenannt")));
    // A reader of another session reserves a title: every list reads its
    // rows anew at its next answer.
    auto bernd = app->newBrowser();
    bernd->get("/");
    bernd->click("btnLogin", "", {{"edName", "bernd"}, {"edPasswort", "bernd123"}});
    bernd->click("bntSQL", "", {{"IWMemo1", "WHERE b.ID = 7"}});
    bernd->click("btnReserve");
    click("btnBack");
    EXPECT_THAT(browser->html(), ::testing::HasSubstr("Umbenannt"));
}

TEST_F(IndexedSearch, EndMoveAfterSearchesWhileTheIndexLoadedDrawsTheLastRows) {
    // An index that loads only when asked: until then the database answers.
    data::CatalogueIndexOptions options;
    options.database = app->catalogue.webAccount();
    options.pollInterval = std::chrono::milliseconds(100);
    options.firstLoadDelay = std::chrono::hours(1);
    data::CatalogueIndex loading(options);
    loading.start();
    pages::useCatalogueIndex(&loading);
    for (int i = 0; i < 12; ++i) click("btnFilter", {{"edFilter", "Titel " + std::to_string(i)}});
    loading.loadNow();
    for (int i = 0; i < 500 && !loading.snapshot(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(loading.snapshot());

    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        click("btnFilter", {{"edFilter", ""}});
        for (int i = 0; i < 15; ++i) click("btnNext10");
        click("btnEnd");
        // 95 titles: row 86 is current, rows 81 to 95 are drawn.
        EXPECT_EQ(page().ZQuery1.recNo(), 86);
        EXPECT_EQ(webtest::occurrences(browser->html(), "<td class=\"tx-ind\""), 15);
        EXPECT_THAT(browser->html(), ::testing::HasSubstr("Titel 09"));
    }
    pages::useCatalogueIndex(nullptr);
}

TEST_F(IndexedSearch, WithoutAPictureTheDatabaseAnswers) {
    // An index that has not loaded yet (none at all here) leaves the search
    // to the database, with the same result.
    pages::useCatalogueIndex(nullptr);
    click("btnFilter", {{"edFilter", "Titel 01"}});
    EXPECT_FALSE(fromTheIndex());
    EXPECT_EQ(resultIds(page()), (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
}

}  // namespace
}  // namespace pagetest
