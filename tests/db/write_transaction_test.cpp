// Several statements as one step: committed together, or rolled back when
// the step is left without a commit; integer results of a select.
#include <gtest/gtest.h>

#include "db/errors.h"
#include "db/query.h"
#include "db/write_transaction.h"
#include "tests/db/test_catalogue.h"

namespace {

// Runs once per engine through EngineTest, skipped for the server when none listens.
class WriteTransactionTest : public dbtest::EngineTest {
  protected:
    // Uses its own query outside any step, so it sees only committed rows; a null column gives
    // nullopt.
    std::optional<std::int64_t> reservedBy(int id) {
        db::Query query("qryCheck", &connection_);
        query.sql().add("select reserved_readerid from books where id=" + std::to_string(id));
        query.open();
        if (query.fieldByName("reserved_readerid").isNull()) return std::nullopt;
        return query.fieldByName("reserved_readerid").asInteger();
    }

    static constexpr const char* kReserve = "update books set reserved_readerid = ? where id = ?";
};

TEST_P(WriteTransactionTest, CommitMakesAllChangesVisibleAndDroppingUndoesThem) {
    {
        db::WriteTransaction step(connection_);
        EXPECT_EQ(step.execute(kReserve, {std::int64_t{1}, std::int64_t{10}}), 1u);
        EXPECT_EQ(step.execute(kReserve, {std::int64_t{1}, std::int64_t{11}}), 1u);
        // No book has id 4711, so the update affects 0 rows without an error.
        EXPECT_EQ(step.execute(kReserve, {std::int64_t{1}, std::int64_t{4711}}), 0u);
        step.commit();
    }
    EXPECT_EQ(reservedBy(10), 1);
    EXPECT_EQ(reservedBy(11), 1);
    {
        // This step ends without commit, so its change is undone, as the check after the block
        // shows.
        db::WriteTransaction step(connection_);
        step.execute(kReserve, {std::int64_t{2}, std::int64_t{10}});
        EXPECT_EQ(step.selectInteger("select reserved_readerid from books where id = 10"), 2)
            << "the step sees its own change";
    }
    EXPECT_EQ(reservedBy(10), 1);
}

TEST_P(WriteTransactionTest, SelectIntegerReadsTheFirstColumnOfTheFirstRow) {
    db::WriteTransaction step(connection_);
    // Ids 1 to 5 are below 6, giving a count of 5.
    EXPECT_EQ(
        step.selectInteger("select count (*) as Anzahl from books where id < ?", {std::int64_t{6}}),
        5);
    EXPECT_EQ(
        step.selectInteger("select id from readers where id = ? with lock", {std::int64_t{2}}), 2);
    // No row and a null value both give nullopt; a text column throws DatabaseError, and SQL that
    // does not prepare throws FirebirdError.
    EXPECT_EQ(step.selectInteger("select id from readers where id = 99"), std::nullopt);
    EXPECT_EQ(step.selectInteger("select reserved_readerid from books where id = 3"), std::nullopt);
    EXPECT_THROW(step.selectInteger("select title from books where id = 3"), db::DatabaseError);
    EXPECT_THROW(step.selectInteger("select nothing from nowhere"), db::FirebirdError);
}

INSTANTIATE_TEST_SUITE_P(Engines, WriteTransactionTest,
                         testing::Values(dbtest::Engine::Embedded, dbtest::Engine::Server),
                         dbtest::engineName);

}  // namespace
