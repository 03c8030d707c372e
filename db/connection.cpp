/*
 * Opens, watches and closes one connection's attachment, keeps a shared read pool beside it and
 * closes the queries bound to it whenever the attachment goes away. connect builds AttachParams
 * from the settings, counts a new generation and raises the events around the attach. watchOn runs
 * each statement under a StatementWatch and, when the watch cancelled it, drops the attachment if
 * needed, tells the timeout listener and throws StatementTimeoutError. silentUntil_ makes connect
 * refuse at once for one connect time-out after a watch had to cut a server off.
 */
#include "db/connection.h"

#include <algorithm>

#include "db/attachment.h"
#include "db/query.h"
#include "db/statement_watchdog.h"

namespace db {

namespace {

// The message is shown to the visitor; a limit of 30 gives "30 Sekunden", a limit of 1 the
// singular.
std::string timeoutMessage(std::chrono::seconds limit) {
    std::string duration =
        limit.count() == 1 ? "1 Sekunde" : std::to_string(limit.count()) + " Sekunden";
    return "Die Abfrage hat l\u00e4nger als " + duration + " gedauert und wurde abgebrochen.";
}

}  // namespace

Connection::Connection(std::string name) : name_(std::move(name)) {}

Connection::~Connection() {
    closeQueries();
    // Clearing each query's back pointer leaves no query pointing at this object once it is gone.
    for (Query* query : queries_) query->connection_ = nullptr;
    queries_.clear();
    if (attachment_) {
        // A destructor must not throw, so a failing detach is swallowed here.
        try {
            detachWatched();
        } catch (...) {
        }
    }
}

bool Connection::connected() const {
    return attachment_ && attachment_->isAttached();
}

void Connection::connect() {
    if (connected()) return;
    // Within the silence window no attach is tried at all, so a server that stopped answering
    // costs no second time-out.
    if (std::chrono::steady_clock::now() < silentUntil_)
        throw DatabaseError(name_ + ": Der Datenbankserver antwortet nicht");
    if (beforeConnect_) beforeConnect_();
    AttachParams params{database_, hostName_, port_,
                        user_,     password_, static_cast<int>(connectTimeout_.count())};
    // attachment_, readPool_ and generation_ change only after the attach succeeded, so a failed
    // attach leaves them as they were.
    attachment_ = std::make_unique<Attachment>(Attachment::attach(params));
    readPool_ = ReadAttachmentPool::of(params);
    ++generation_;
    if (afterConnect_) afterConnect_();
}

void Connection::disconnect() {
    if (!connected()) return;
    if (beforeDisconnect_) beforeDisconnect_();
    closeQueries();
    detachWatched();
}

// A server that stopped answering must not hold the caller: the detach is
// watched like a statement.
void Connection::detachWatched() {
    // Moving the attachment out first leaves the connection closed even when the detach throws.
    auto attachment = std::move(attachment_);
    readPool_.reset();
    StatementWatch watch(attachment->handle(), statementTimeout_);
    attachment->detach();
}

void Connection::watched(std::string_view statement, const std::function<void()>& call) {
    watchOn(attachment().handle(), statement, call, [this] { dropLostAttachment(); });
}

void Connection::watchedRead(ReadAttachmentPool::Lease& lease, std::string_view statement,
                             const std::function<void()>& call) {
    // A server that had to be cut off there answers this connection no
    // better: it is forgotten as well, and the next use waits out the
    // connect time-out before it tries again (see connect()).
    watchOn(lease.attachment().handle(), statement, call, [this, &lease] {
        lease.discard();
        cutOffAttachment();
    });
}

void Connection::watchOn(Firebird::IAttachment* watchedAttachment, std::string_view statement,
                         const std::function<void()>& call, const std::function<void()>& cutOff) {
    // A zero or negative limit runs call directly, with no watch.
    if (statementTimeout_ <= std::chrono::seconds::zero()) return call();
    StatementWatch watch(watchedAttachment, statementTimeout_);
    auto noteSilence = [&] {
        // Only a cut-off opens the silence window, also one after which call still returned
        // normally.
        if (watch.cutOff()) silentUntil_ = std::chrono::steady_clock::now() + connectTimeout_;
    };
    try {
        call();
        noteSilence();
    } catch (const FirebirdError& error) {
        // Errors the watch did not cause are passed on unchanged.
        if (!watch.cancelled()) throw;
        noteSilence();
        // A plain cancel keeps the attachment usable; only a cut-off or a lost connection runs the
        // given handler that forgets it.
        if (watch.cutOff() || error.connectionLost()) cutOff();
        if (onStatementTimeout_) {
            try {
                onStatementTimeout_(std::string(statement.substr(0, statement.find('\n'))));
            } catch (...) {
                // The visitor is told all the same.
            }
        }
        // The Firebird error is replaced by the time-out error, whether or not the listener threw.
        throw StatementTimeoutError(timeoutMessage(statementTimeout_));
    }
}

Attachment& Connection::attachment() {
    connect();
    return *attachment_;
}

ReadAttachmentPool::Lease Connection::borrowReadAttachment() {
    connect();
    return ReadAttachmentPool::borrow(readPool_);
}

void Connection::cutOffAttachment() noexcept {
    // cutOff already clears the handle, so the abandon that follows has nothing left to release
    // and the queries and read pool are dropped.
    if (attachment_) attachment_->cutOff();
    dropLostAttachment();
}

void Connection::dropLostAttachment() noexcept {
    if (!attachment_) return;
    // Queries are closed before the attachment goes, since their handles belong to it.
    closeQueries();
    attachment_->abandon();
    attachment_.reset();
    readPool_.reset();
}

void Connection::bind(Query* query) {
    queries_.push_back(query);
}

void Connection::unbind(Query* query) {
    // Removes every occurrence of the query; one that was never bound leaves the list unchanged.
    queries_.erase(std::remove(queries_.begin(), queries_.end(), query), queries_.end());
}

void Connection::closeQueries() noexcept {
    for (Query* query : queries_) query->dropHandles();
}

}  // namespace db
