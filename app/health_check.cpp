/*
 * Probes the database through a single-flight check whose result is reused, and turns that result
 * into the health answer. While the result is fresh, reachable() returns it. Otherwise one caller
 * takes checking_ and runs the check, while the others get the last known result, which is false
 * until a check has finished. state_ guards only the cached fields and is never held during the
 * check or the report, so a slow database blocks no reader.
 */
#include "app/health_check.h"

#include "db/attachment.h"
#include "db/cursor.h"
#include "db/statement.h"
#include "db/statement_watchdog.h"
#include "db/transaction.h"
#include "server/server_controller.h"

namespace app {

DatabaseHealth::DatabaseHealth(Check check, ChangeReport report, std::chrono::milliseconds reuseFor)
    : check_(std::move(check)), report_(std::move(report)), reuseFor_(reuseFor) {}

bool DatabaseHealth::reachable(Clock::time_point now) {
    auto fresh = [&] { return known_ && now < validUntil_; };
    {
        std::lock_guard guard(state_);
        if (fresh()) return reachable_;
    }
    // With try_to_lock, a probe never waits behind a running check.
    std::unique_lock checking(checking_, std::try_to_lock);
    if (!checking.owns_lock()) {
        std::lock_guard guard(state_);
        return known_ && reachable_;
    }
    {
        // Another probe may have finished its check meanwhile.
        std::lock_guard guard(state_);
        if (fresh()) return reachable_;
    }

    std::string error;
    bool result = false;
    try {
        // An exception from the check counts as unreachable, and its what() becomes the reported
        // reason.
        result = check_(&error);
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    bool changed = false;
    {
        std::lock_guard guard(state_);
        // For the first result, only unreachable counts as a change: a first false is reported and
        // a first true stays quiet.
        changed = known_ ? reachable_ != result : !result;
        known_ = true;
        reachable_ = result;
        // The time counts from the caller's now, not from the end of the check. With the 2 s
        // default, a check started at t that takes 1.5 s is reused only until t + 2 s.
        validUntil_ = now + reuseFor_;
    }
    // The report runs outside state_, and its exceptions are swallowed, so a failing log never
    // changes the answer.
    if (changed && report_) {
        try {
            report_(result, error);
        } catch (...) {
        }
    }
    return result;
}

bool checkDatabase(const server::TIWServerController& controller, std::string* error) {
    try {
        db::Attachment attachment = db::Attachment::attach(
            {controller.DBName(), controller.HostName(), 0, controller.DBUser(),
             controller.DBPassword(), controller.ConnectTimeout()});
        // A server that stops answering after the attach holds no probe for long.
        db::StatementWatch watch(attachment.handle(),
                                 std::chrono::seconds(controller.StatementTimeout()));
        db::Transaction transaction = attachment.startTransaction(db::TransactionMode::ReadOnly);
        db::Statement statement =
            db::Statement::prepare(attachment, transaction, "select 1 from rdb$database");
        db::Cursor cursor = statement.open(transaction);
        bool answered = cursor.fetch();
        cursor.close();
        statement.free();
        transaction.commit();
        attachment.detach();
        // An empty result set also counts as unreachable.
        if (!answered && error) *error = "rdb$database is empty";
        return answered;
    } catch (const std::exception& failure) {
        if (error) *error = failure.what();
        return false;
    }
}

web::HttpResponse healthAnswer(DatabaseHealth& health) {
    return health.reachable() ? web::plainResponse(200, "OK")
                              : web::plainResponse(503, "database not reachable");
}

}  // namespace app
