// The index's first load waits for its delay or until it is asked to load,
// whichever comes first: before that the index holds no attachment, so a
// visitor's session opens the database without it.
#include <gtest/gtest.h>

#include <atomic>

#include "db/connection.h"
#include "index_fixture.h"

namespace indextest {
namespace {

using namespace std::chrono_literals;

// The web account's attachments to the catalogue (the index's).
std::int64_t webAttachments(const dbtest::TestCatalogue& catalogue) {
    db::Connection owner;
    catalogue.configureOwner(owner);
    db::Query query("attachments", &owner);
    query.sql().add("SELECT count(*) AS N FROM MON$ATTACHMENTS WHERE MON$USER = 'TAMRIX'");
    query.open();
    std::int64_t count = query.fieldAt(1, query.fieldIndex("N")).asInteger();
    query.close();
    return count;
}

const auto anySnapshot = [](const data::CatalogueSnapshot&) { return true; };

TEST(IndexFirstLoad, WaitsUntilAskedToLoadThenLoads) {
    dbtest::TestCatalogue catalogue;
    data::CatalogueIndexOptions options = indexOptions(catalogue);
    options.firstLoadDelay = std::chrono::hours(1);
    std::atomic<int> logLines{0};
    options.log = [&logLines](const std::string&) { ++logLines; };
    data::CatalogueIndex index(options);
    index.start();

    // Without the wait the index would have attached and loaded 95 titles
    // by now.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(webAttachments(catalogue), 0);
    EXPECT_FALSE(index.snapshot());
    EXPECT_EQ(logLines, 0);

    index.loadNow();
    auto snapshot = waitForSnapshot(index, anySnapshot, 30s);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->size(), 95u);
    EXPECT_EQ(webAttachments(catalogue), 1);
}

TEST(IndexFirstLoad, LoadsAfterTheDelayUnasked) {
    dbtest::TestCatalogue catalogue;
    data::CatalogueIndexOptions options = indexOptions(catalogue);
    options.firstLoadDelay = 100ms;
    data::CatalogueIndex index(options);
    index.start();
    EXPECT_TRUE(waitForSnapshot(index, anySnapshot, 30s));
}

TEST(IndexFirstLoad, StopWhileWaitingEndsTheWaitWithoutLoading) {
    dbtest::TestCatalogue catalogue;
    data::CatalogueIndexOptions options = indexOptions(catalogue);
    options.firstLoadDelay = std::chrono::hours(1);
    data::CatalogueIndex index(options);
    index.start();
    index.stop();  // returns instead of waiting out the hour
    EXPECT_FALSE(index.snapshot());
    EXPECT_EQ(webAttachments(catalogue), 0);
}

// A search that comes while the first load is under way waits for the
// picture; once the index has stopped (or is off) nobody waits.
TEST(IndexFirstLoad, ASearchWaitsForTheFirstLoadButNotForAStoppedIndex) {
    dbtest::TestCatalogue catalogue;
    data::CatalogueIndexOptions options = indexOptions(catalogue);
    options.firstLoadDelay = 200ms;
    data::CatalogueIndex index(options);
    index.start();
    auto snapshot = index.snapshotWithin(30s);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->size(), 95u);

    index.stop();
    data::CatalogueIndex stopped(indexOptions(catalogue));
    stopped.start();
    stopped.stop();
    auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(stopped.snapshotWithin(30s));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 20s);  // not the 30 s
}

}  // namespace
}  // namespace indextest
