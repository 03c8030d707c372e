// The shared read attachments: a read that finds all of them lent waits for
// one instead of making another, and one discarded as broken gives its place
// to a new attachment.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "db/cursor.h"
#include "db/read_attachment_pool.h"
#include "tests/db/test_catalogue.h"

namespace {

using Pool = db::ReadAttachmentPool;

std::int64_t attachmentId(Pool::Lease& lease) {
    db::Transaction transaction =
        lease.attachment().startTransaction(db::TransactionMode::ReadOnly);
    db::Statement& statement =
        lease.statement(transaction, "SELECT CAST(CURRENT_CONNECTION AS BIGINT) FROM RDB$DATABASE")
            .statement;
    db::Cursor cursor = statement.open(transaction);
    EXPECT_TRUE(cursor.fetch());
    std::int64_t id = 0;
    std::memcpy(&id, cursor.row() + statement.columns()[0].offset, sizeof id);
    cursor.close();
    transaction.commit();
    return id;
}

TEST(ReadAttachmentPool, AReadWaitsForALentAttachmentAndABrokenOneIsMadeAnew) {
    dbtest::TestCatalogue catalogue;
    auto pool = std::make_shared<Pool>(catalogue.webAccount(), 1);
    std::optional<Pool::Lease> first(Pool::borrow(pool));
    const std::int64_t firstId = attachmentId(*first);

    std::atomic<bool> borrowed{false};
    std::int64_t secondId = 0;
    std::thread second([&] {
        Pool::Lease lease = Pool::borrow(pool);
        borrowed = true;
        secondId = attachmentId(lease);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(borrowed);  // waits: the one attachment is lent
    first.reset();
    second.join();
    EXPECT_EQ(secondId, firstId);  // the same attachment, statement and all
    EXPECT_EQ(pool->idleCount(), 1u);
    EXPECT_EQ(pool->lentCount(), 0u);

    {
        Pool::Lease broken = Pool::borrow(pool);
        broken.discard();
    }
    EXPECT_EQ(pool->idleCount(), 0u);
    Pool::Lease fresh = Pool::borrow(pool);
    EXPECT_NE(attachmentId(fresh), firstId);
}

}  // namespace
