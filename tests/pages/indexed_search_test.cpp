// The title search answered from the catalogue index: the same list as the
// database gives, rows read only for the block shown, a deleted title never
// drawn, and the database answering while the index loads.
#include <thread>

#include "data/catalogue_index.h"
#include "pages/catalogue_index_use.h"
#include "tests/pages/page_fixture.h"
#include "web/combo_box.h"

namespace pagetest {
namespace {

class IndexedSearch : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        data::CatalogueIndexOptions options;
        options.database = app->catalogue.webAccount();
        options.pollInterval = std::chrono::milliseconds(100);
        index_ = std::make_unique<data::CatalogueIndex>(options);
        index_->start();
        for (int i = 0; i < 500 && !index_->snapshot(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(index_->snapshot());
    }
    void TearDown() override {
        pages::useCatalogueIndex(nullptr);
        index_.reset();
        PageTest::TearDown();
    }

    // The ids of a search, or of a sort click, with and without the index.
    template <class Click>
    std::pair<std::vector<int>, std::vector<int>> bothWays(Click click) {
        pages::useCatalogueIndex(nullptr);
        click();
        EXPECT_FALSE(page().ZQuery1.isKeyed());
        std::vector<int> database = resultIds(page());
        pages::useCatalogueIndex(index_.get());
        click();
        EXPECT_TRUE(page().ZQuery1.isKeyed());
        return {resultIds(page()), database};
    }

    std::unique_ptr<data::CatalogueIndex> index_;
};

TEST_F(IndexedSearch, SearchAndSortGiveTheDatabasesList) {
    for (const char* term : {"titel 0", "", "Titel 01", "zzz", "%1_"}) {
        SCOPED_TRACE(term);
        auto [indexed, database] = bothWays([&] { click("btnFilter", {{"edFilter", term}}); });
        EXPECT_EQ(indexed, database);
    }
}

TEST_F(IndexedSearch, SortClicksAnswerFromTheIndexInTheDatabasesOrder) {
    pages::useCatalogueIndex(index_.get());
    click("btnFilter", {{"edFilter", "titel"}});
    for (int column : {0, 0, 1, 2, 4, 6, 7, 8}) {
        click("IWDBGrid1", {}, "t" + std::to_string(column));
        ASSERT_TRUE(page().ZQuery1.isKeyed());
        std::vector<int> indexed = resultIds(page());
        // The same statement in the database.
        pages::useCatalogueIndex(nullptr);
        std::string field = user().Sortierfeld, direction = user().Sortierfolge;
        inRequest([](pages::TfrmBuchliste& page) { page.bntSQLClick(); });
        EXPECT_FALSE(page().ZQuery1.isKeyed());
        EXPECT_EQ(indexed, resultIds(page())) << field << direction;
        pages::useCatalogueIndex(index_.get());
    }
}

TEST_F(IndexedSearch, EndMoveReadsOnlyTheRowsShownAndDeletedTitlesAreNeverDrawn) {
    pages::useCatalogueIndex(index_.get());
    click("btnFilter", {{"edFilter", "titel"}});
    click("btnEnd");
    // 93 titles: row 84 is current, the block of rows 81 to 93 is drawn.
    EXPECT_EQ(page().ZQuery1.recNo(), 84);
    EXPECT_LE(page().ZQuery1.fetchedRows(), 20);
    // Another program deletes a title of the block shown: the next answer
    // leaves it out without reading the list again.
    app->catalogue.executeAsOwner("DELETE FROM books WHERE ID = 90");
    click("btnBack");
    std::vector<int> ids = resultIds(page());
    EXPECT_EQ(ids.size(), 92u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 90), 0);
    EXPECT_THAT(browser->html(), ::testing::Not(::testing::HasSubstr("Titel 090")));
}

TEST_F(IndexedSearch, WithoutAPictureTheDatabaseAnswers) {
    // An index that has not loaded yet (none at all here) leaves the search
    // to the database, with the same result.
    pages::useCatalogueIndex(nullptr);
    click("btnFilter", {{"edFilter", "Titel 01"}});
    EXPECT_FALSE(page().ZQuery1.isKeyed());
    EXPECT_EQ(resultIds(page()), (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
}

}  // namespace
}  // namespace pagetest
