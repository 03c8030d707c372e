// The public addresses' database reads on their shared connections: the
// details page's values, the borrower's name kept private unless every
// name is shown, the ids in order a file at a time, and many requests on
// fewer connections than threads.
#include "public_pages/public_titles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/db/test_catalogue.h"

namespace public_pages {
namespace {

// Builds the public database settings from the catalogue's web account, with two five-second
// durations and the flag that decides whether readers' names are shown.
PublicDatabase databaseOf(const dbtest::TestCatalogue& catalogue, bool namesShown) {
    db::AttachParams account = catalogue.webAccount();
    return {account.database,        account.hostName,        account.user, account.password,
            std::chrono::seconds(5), std::chrono::seconds(5), namesShown};
}

TEST(PublicTitles, TheDetailsValuesWithTheBorrowerKeptPrivateUnlessAllNamesAreShown) {
    dbtest::TestCatalogue catalogue;
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "ReaderNames=all" : "ReaderNames=own");
        // Two shared connections, as in the thread test below.
        PublicTitles titles(databaseOf(catalogue, shown), 2);
        std::optional<PublicTitle> first = titles.title(1);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->title, "Die Stra\u00dfe der B\u00e4ume");
        EXPECT_EQ(first->author, "M\u00fcller, J\u00fcrgen");
        EXPECT_EQ(first->isbn, "9783161484100");
        EXPECT_EQ(first->freeTextCaptions[0], "Standort");
        EXPECT_EQ(first->freeTexts[0], "Regal 4");
        EXPECT_EQ(first->hyperlink, "www.example.org");
        EXPECT_TRUE(first->lent);
        // With names hidden, the borrower is given as the fixed text einen Leser.
        EXPECT_EQ(first->readerName, shown ? "Sch\u00e4fer, Anna" : "einen Leser");
        EXPECT_EQ(first->imageId, 1);

        std::optional<PublicTitle> bare = titles.title(2);
        ASSERT_TRUE(bare);
        EXPECT_FALSE(bare->lent);
        EXPECT_EQ(bare->imageId, 0);
        // Title 2 has no image, so it has no cover bytes; 96 lies beyond the 95 titles.
        EXPECT_FALSE(titles.coverBytes(2));
        EXPECT_FALSE(titles.title(96));
    }
}

TEST(PublicTitles, IdsInOrderFromAnyPlaceAndManyThreadsOnTwoConnections) {
    dbtest::TestCatalogue catalogue;
    PublicTitles titles(databaseOf(catalogue, false), 2);
    EXPECT_EQ(titles.titleCount(), 95);
    std::vector<std::int32_t> ids;
    // The first argument skips that many ids and the second caps the count: skipping 90 of 95
    // leaves only 91 to 95 of the 10 asked for.
    titles.forEachTitleId(90, 10, [&](std::int32_t id) { ids.push_back(id); });
    EXPECT_EQ(ids, (std::vector<std::int32_t>{91, 92, 93, 94, 95}));
    ids.clear();
    titles.forEachTitleId(0, 3, [&](std::int32_t id) { ids.push_back(id); });
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3}));

    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 6; ++t)
        readers.emplace_back([&, t] {
            for (int i = 0; i < 30; ++i) {
                // Ids cover 3 to 95: t * 30 + i runs up to 5 * 30 + 29 = 179, and 179 % 93 = 86
                // gives id 89; the largest remainder, 92, gives 95.
                int id = 3 + (t * 30 + i) % 93;
                std::optional<PublicTitle> title = titles.title(id);
                char expected[32];
                std::snprintf(expected, sizeof expected, "Titel %03d", id);
                // Atomic because six threads count mismatches at once; each title read here is
                // named Titel followed by its id in three digits, for example Titel 007.
                if (!title || title->title != expected) ++wrong;
            }
        });
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace public_pages
