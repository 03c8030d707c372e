#pragma once

#include <string>
#include <string_view>

#include "db/firebird_client.h"
#include "db/transaction.h"

namespace db {

// Where and as whom to attach. An empty host name opens the database file
// in this process through the embedded engine (and never through a server);
// a host name reaches a Firebird server ("host:path", or "host/port:path"
// when port is not 0). The connection character set is always UTF8.
struct AttachParams {
    std::string database;
    std::string hostName;
    int port = 0;
    std::string user;
    std::string password;
    // Seconds to wait for a database server that does not answer.
    int connectTimeout = 5;
};

// Options for creating a database.
struct CreateParams {
    unsigned pageSize = 16384;
    bool forcedWrites = true;  // off speeds up a bulk load
};

// One attachment to a database. Dropping an attached one detaches it.
class Attachment {
  public:
    static Attachment attach(const AttachParams& params);
    // The same, for an attachment that goes on to a long read at once (the
    // catalogue index): on the embedded engine no other attachment of this
    // process begins while it attaches. An attachment that began at the
    // same time as one that then read on waited inside the engine until
    // that read ended (about a second for 100,000 titles).
    static Attachment attachBeforeLongRead(const AttachParams& params);
    // Creates the database file with UTF8 as its default character set.
    static Attachment create(const AttachParams& params, const CreateParams& options = {});

    Attachment() = default;
    Attachment(Attachment&&) noexcept = default;
    Attachment& operator=(Attachment&&) noexcept = default;

    bool isAttached() const { return static_cast<bool>(handle_); }
    // Detaches; a failure is reported, the handle is dropped all the same.
    void detach();
    // Drops the handle without talking to the database, for an attachment
    // that the server has already ended.
    void abandon() noexcept;
    // Closes the attachment on the client side without waiting for the
    // server (fb_cancel_abort), then drops the handle: for one whose server
    // stopped answering, where even a release would wait for it.
    void cutOff() noexcept;

    Transaction startTransaction(TransactionMode mode);
    // Runs one statement without parameters or results (DDL, simple DML).
    void executeImmediate(Transaction& transaction, std::string_view sql);

    Firebird::IAttachment* handle() const { return handle_.get(); }

    // "host:path", "host/port:path" or the plain path.
    static std::string connectionString(const AttachParams& params);

  private:
    static Attachment attachNow(const AttachParams& params);
    explicit Attachment(fb::Ref<Firebird::IAttachment> handle) : handle_(std::move(handle)) {}
    fb::Ref<Firebird::IAttachment> handle_;
};

}  // namespace db
