// The catalogue index follows what another connection writes: inserted,
// changed and deleted titles show in searches and in every order within a
// few poll intervals, on the embedded engine and through the server.
#include <gtest/gtest.h>

#include "index_fixture.h"

namespace indextest {
namespace {

using dbtest::Engine;

class IndexFreshness : public testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        if (GetParam() == Engine::Server && !dbtest::TestCatalogue::serverReachable())
            GTEST_SKIP() << "no Firebird server on localhost";
        catalogue_ = std::make_unique<dbtest::TestCatalogue>(GetParam());
        catalogue_->configure(connection_);
        index_ = std::make_unique<data::CatalogueIndex>(indexOptions(*catalogue_));
        index_->start();
        ASSERT_TRUE(waitForSnapshot(*index_, [](const auto&) { return true; }, std::chrono::seconds(30)));
    }

    // Every search and order of the index equals the database's, once the
    // index has caught up (or the time is up).
    void expectIndexMatchesDatabase(const std::vector<std::string>& terms) {
        DatabaseSearch database(connection_);
        auto matchesAll = [&](const data::CatalogueSnapshot& snapshot) {
            for (const std::string& term : terms) {
                data::LikePattern pattern("%" + term + "%");
                for (const char* field : {"TITLE", "Barcode", "DATE_OUT", "AUTHORNAME", "RESERVED_UNTIL"}) {
                    for (bool descending : {false, true}) {
                        if (*snapshot.find(pattern, &term, *data::sortColumnNamed(field), descending) !=
                            database.ids(term, term, field, descending))
                            return false;
                    }
                }
            }
            return true;
        };
        EXPECT_TRUE(waitForSnapshot(*index_, matchesAll, std::chrono::seconds(5)));
    }

    // Writes in a transaction of the owner that commits 800 ms (a few polls)
    // later.
    void writeAndCommitLate(const char* sql) {
        db::Connection owner;
        catalogue_->configureOwner(owner);
        db::Attachment& attachment = owner.attachment();
        db::Transaction transaction = attachment.startTransaction(db::TransactionMode::ReadWrite);
        attachment.executeImmediate(transaction, sql);
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        transaction.commit();
    }

    std::unique_ptr<dbtest::TestCatalogue> catalogue_;
    db::Connection connection_;
    std::unique_ptr<data::CatalogueIndex> index_;
};

TEST_P(IndexFreshness, InsertsChangesAndDeletesOfAnotherConnectionShowWithinSeconds) {
    const std::vector<std::string> terms = {"", "TITEL 01", "NEU", "ANDERS", "Z"};
    catalogue_->executeAsOwner(
        "INSERT INTO books (ID, TITLE, BARCODE, DATE_OUT, AUTHORID) VALUES (500, 'Neu im Bestand', 'A-1', '2024-05-01', 1)");
    catalogue_->executeAsOwner("UPDATE books SET TITLE = 'Anders benannt', DATE_OUT = '2020-01-01' WHERE ID = 12");
    catalogue_->executeAsOwner("DELETE FROM books WHERE ID = 13");
    expectIndexMatchesDatabase(terms);

    // A lending (only a sort column changes), an author renamed, a title
    // that gets a barcode: each moves an order, none a search.
    catalogue_->executeAsOwner("UPDATE books SET DATE_OUT = '1999-12-31' WHERE ID = 40");
    catalogue_->executeAsOwner("UPDATE Authors SET LASTNAME = 'Zuletzt' WHERE ID = 1");
    catalogue_->executeAsOwner("UPDATE books SET BARCODE = 'Z-9' WHERE ID = 41");
    // Ties and NULLs, placed one by one among the unchanged titles.
    catalogue_->executeAsOwner(
        "UPDATE books SET TITLE = (SELECT TITLE FROM books WHERE ID = 5) WHERE ID IN (60, 3, 94)");
    catalogue_->executeAsOwner("UPDATE books SET BARCODE = NULL, TITLE = NULL WHERE ID = 62");
    catalogue_->executeAsOwner("UPDATE books SET DATE_OUT = NULL, RESERVED_UNTIL = '2030-01-01' WHERE ID IN (63, 64)");
    expectIndexMatchesDatabase(terms);
}

TEST_P(IndexFreshness, ManyNewTitlesAreFoldedIntoANewBaseAndLaterChangesStillShow) {
    // 300 new titles: more than a refresh places one by one (every order
    // read anew) and more than the picture keeps beside its base.
    const std::vector<std::string> terms = {"", "VIELE 12", "TITEL 01", "NEU"};
    catalogue_->executeAsOwner(
        "EXECUTE BLOCK AS DECLARE i INTEGER = 1000; BEGIN WHILE (i < 1300) DO BEGIN"
        " INSERT INTO books (ID, TITLE, BARCODE, DATE_OUT) VALUES (:i, 'Viele ' || :i,"
        " 'V-' || mod(:i, 7), dateadd(mod(:i, 11) DAY TO DATE '2024-01-01')); i = i + 1; END END");
    expectIndexMatchesDatabase(terms);
    EXPECT_TRUE(waitForSnapshot(*index_, [](const auto& snapshot) { return snapshot.overlaySize() == 0; },
                                std::chrono::seconds(10)));
    catalogue_->executeAsOwner("UPDATE books SET TITLE = 'Neu 1', DATE_OUT = NULL WHERE ID = 1205");
    catalogue_->executeAsOwner("DELETE FROM books WHERE ID IN (7, 1100)");
    expectIndexMatchesDatabase(terms);
}

TEST_P(IndexFreshness, AWriterThatCommitsLateIsStillSeen) {
    // The change is counted while its transaction is open and becomes
    // visible only at its commit, a few polls later.
    writeAndCommitLate("UPDATE books SET TITLE = 'Spät sichtbar' WHERE ID = 20");
    expectIndexMatchesDatabase({"SPÄT", "TITEL 020"});
}

TEST_P(IndexFreshness, TheChangeMarkMovesAfterAReaderIsRenamedAndIsNoneOncePollsStop) {
    // Pages keep the rows they drew while the mark holds: a write to a
    // table the list only shows (readers' names) must move it after the
    // writer's commit, also when the writer commits polls after writing.
    writeAndCommitLate("UPDATE readers SET LASTNAME = 'Umbenannt' WHERE ID = 1");
    std::optional<std::uint64_t> committed = index_->changeMark();
    ASSERT_TRUE(committed);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (index_->changeMark() == committed && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(index_->changeMark(), committed);

    // An index that no longer polls cannot vouch for anything read.
    index_->stop();
    std::this_thread::sleep_for(3 * indexOptions(*catalogue_).pollInterval + std::chrono::milliseconds(2200));
    EXPECT_FALSE(index_->changeMark());
}

INSTANTIATE_TEST_SUITE_P(Engines, IndexFreshness, testing::Values(Engine::Embedded, Engine::Server),
                         dbtest::engineName);

}  // namespace
}  // namespace indextest
