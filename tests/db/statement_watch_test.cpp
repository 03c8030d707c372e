#include "db/statement_watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "db/attachment.h"
#include "db/cursor.h"
#include "db/errors.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/db/test_catalogue.h"

namespace {

// A watch with a limit of an hour ends its call at once when another thread
// cancels it: the way an owner stops reads of its own under way.
TEST(StatementWatch, CancelNowFromAnotherThreadEndsTheCallAtOnce) {
    dbtest::TestCatalogue catalogue;
    db::Attachment attachment = db::Attachment::attach(catalogue.webAccount());
    db::Transaction transaction = attachment.startTransaction(db::TransactionMode::ReadOnly);
    // Runs for minutes: hundreds of fields three times over.
    db::Statement statement = db::Statement::prepare(
        attachment, transaction,
        "SELECT count(*) FROM RDB$FIELDS a CROSS JOIN RDB$FIELDS b CROSS JOIN RDB$FIELDS c");
    db::StatementWatch watch(attachment.handle(), std::chrono::hours(1));
    std::thread canceller([&watch] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        watch.cancelNow();
    });
    std::string error;
    try {
        db::Cursor cursor = statement.open(transaction);
        cursor.fetch();
    } catch (const db::FirebirdError& cancelled) {
        error = cancelled.what();
    }
    canceller.join();
    EXPECT_NE(error.find("cancelled"), std::string::npos) << error;
    EXPECT_TRUE(watch.cancelled());
}

}  // namespace
