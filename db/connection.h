#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/read_attachment_pool.h"

namespace db {

class Attachment;
class Query;

// A database connection as the pages and the user session see it: the
// database, server and account to use, opened and closed explicitly or by
// the first query that needs it, with events around opening and closing.
//
// An empty host name opens the database file in this process (embedded
// engine); otherwise the connection goes to the Firebird server on that
// host. The character set is UTF8; every statement of a query commits on
// its own (read committed), and an open result keeps its own read-only
// transaction until the query closes.
//
// A connection serves one thread at a time (the session's request).
class Connection {
  public:
    using Event = std::function<void()>;

    explicit Connection(std::string name = "Connection");
    // Closes without raising events; the queries still bound to it are
    // closed and unbound.
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& name() const { return name_; }

    const std::string& database() const { return database_; }
    void setDatabase(std::string database) { database_ = std::move(database); }
    const std::string& hostName() const { return hostName_; }
    void setHostName(std::string hostName) { hostName_ = std::move(hostName); }
    int port() const { return port_; }  // 0: the server's default port
    void setPort(int port) { port_ = port; }
    const std::string& user() const { return user_; }
    void setUser(std::string user) { user_ = std::move(user); }
    const std::string& password() const { return password_; }
    void setPassword(std::string password) { password_ = std::move(password); }
    // How long opening waits for a database server that does not answer.
    std::chrono::seconds connectTimeout() const { return connectTimeout_; }
    void setConnectTimeout(std::chrono::seconds limit) { connectTimeout_ = limit; }
    // Statements of the queries on this connection that run longer are
    // cancelled (see StatementWatch); zero: never.
    std::chrono::seconds statementTimeout() const { return statementTimeout_; }
    void setStatementTimeout(std::chrono::seconds limit) { statementTimeout_ = limit; }

    bool connected() const;
    void setConnected(bool connected) { connected ? connect() : disconnect(); }

    // Does nothing when connected. Otherwise raises the before-connect event,
    // attaches, then raises the after-connect event. A failure leaves the
    // connection closed and throws the Firebird error.
    void connect();
    // Does nothing when closed. Otherwise raises the before-disconnect event,
    // closes the queries bound to it and detaches.
    void disconnect();

    void setBeforeConnect(Event event) { beforeConnect_ = std::move(event); }
    void setAfterConnect(Event event) { afterConnect_ = std::move(event); }
    void setBeforeDisconnect(Event event) { beforeDisconnect_ = std::move(event); }
    // Told of every statement the time limit cancelled, with its first line.
    void setOnStatementTimeout(std::function<void(const std::string& firstLine)> event) {
        onStatementTimeout_ = std::move(event);
    }

    // Runs call, a use of the attachment (connecting first) for the
    // statement, within the statement time limit. A call cancelled by the
    // limit throws StatementTimeoutError; when the limit had to cut the
    // attachment off, the attachment is forgotten and the next use connects
    // again, but not before the connect time-out has passed: a server that
    // does not answer costs a click one time-out, not one per statement.
    void watched(std::string_view statement, const std::function<void()>& call);
    // The same for a read on an attachment of the read pool: the limit
    // cancels the read there; an attachment cut off is discarded, and this
    // connection's own forgotten, as a cut-off of its own would be.
    void watchedRead(ReadAttachmentPool::Lease& lease, std::string_view statement,
                     const std::function<void()>& call);
    // An attachment of the pool that the connections to this database as
    // this account share for reads of their own (connecting this one first).
    ReadAttachmentPool::Lease borrowReadAttachment();

    // For the queries: the open attachment, connecting first when closed.
    Attachment& attachment();
    // Counts the attachments made so far; a query's prepared statement
    // belongs to one of them.
    std::uint64_t generation() const { return generation_; }
    // Forgets an attachment that the server has ended (no event: nothing is
    // closed by us). Its queries are closed; the next use connects again.
    void dropLostAttachment() noexcept;
    // The same for an attachment whose server stopped answering: it is cut
    // off on the client side first, since even releasing it would wait.
    void cutOffAttachment() noexcept;

  private:
    friend class Query;
    void bind(Query* query);
    void unbind(Query* query);
    void closeQueries() noexcept;
    void detachWatched();
    void watchOn(Firebird::IAttachment* watchedAttachment, std::string_view statement,
                 const std::function<void()>& call, const std::function<void()>& cutOff);

    std::string name_;
    std::string database_;
    std::string hostName_;
    int port_ = 0;
    std::string user_;
    std::string password_;
    Event beforeConnect_;
    Event afterConnect_;
    Event beforeDisconnect_;
    std::function<void(const std::string&)> onStatementTimeout_;
    std::chrono::seconds connectTimeout_{5};
    std::chrono::seconds statementTimeout_{0};
    std::chrono::steady_clock::time_point silentUntil_;  // no connecting before
    std::unique_ptr<Attachment> attachment_;
    std::shared_ptr<ReadAttachmentPool> readPool_;  // while connected
    std::uint64_t generation_ = 0;
    std::vector<Query*> queries_;
};

}  // namespace db
