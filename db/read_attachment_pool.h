#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "db/attachment.h"
#include "db/statement.h"

namespace db {

// Attachments that the connections to one database as one account share
// for short reads of their own (the rows of a keyed result, a block at a
// time, each read in a read-only transaction that ends with it). Each
// attachment keeps the statements prepared on it, so that a statement is
// prepared once for all connections instead of once in each: a session's
// own attachment then never loads the tables those reads touch.
//
// A read borrows one attachment for its duration. The pool holds at most a
// few (as many as the machine has cores, at least two): a read that finds
// all of them lent waits for one, as it would wait for a core, instead of
// making another, whose copy of the tables' descriptions would cost about
// as much as the memory of a thousand sessions' rows. They are all
// detached when the last connection lets the pool go.
class ReadAttachmentPool {
  public:
    // The pool of the connections with these parameters, made when none
    // holds one.
    static std::shared_ptr<ReadAttachmentPool> of(const AttachParams& params);

    explicit ReadAttachmentPool(AttachParams params, size_t most = defaultMost())
        : params_(std::move(params)), most_(most) {}
    // Attachments a pool holds at most unless told otherwise.
    static size_t defaultMost();
    ~ReadAttachmentPool();
    ReadAttachmentPool(const ReadAttachmentPool&) = delete;
    ReadAttachmentPool& operator=(const ReadAttachmentPool&) = delete;

    const AttachParams& params() const { return params_; }

    // A statement prepared on a pool attachment, and its columns, which the
    // results read with it share.
    struct Prepared {
        std::string text;
        Statement statement;
        std::shared_ptr<const std::vector<ColumnInfo>> columns;
    };
    // An attachment and the statements prepared on it, oldest first.
    struct Pooled {
        Attachment attachment;
        std::vector<Prepared> statements;
        // Drops the statements, then detaches (a server that stopped
        // answering holds the caller no longer than the limit).
        void detach(std::chrono::seconds limit) noexcept;
    };
    // One attachment, used by one read at a time; returned to the pool
    // when the lease ends, unless it was discarded.
    class Lease {
      public:
        Lease(std::shared_ptr<ReadAttachmentPool> pool, std::unique_ptr<Pooled> pooled);
        ~Lease();
        Lease(Lease&&) noexcept = default;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        Attachment& attachment();
        // The statement for this text, prepared on this attachment once.
        Prepared& statement(Transaction& transaction, const std::string& text);
        // The attachment was lost or cut off: it is dropped, not returned,
        // and so are the idle ones, which the same fault most likely hit.
        void discard() noexcept;

      private:
        std::shared_ptr<ReadAttachmentPool> pool_;
        std::unique_ptr<Pooled> pooled_;
    };

    // An idle attachment, or a new one (which may throw the attach error),
    // or, when all are lent, the first one returned.
    static Lease borrow(const std::shared_ptr<ReadAttachmentPool>& pool);

    // Attachments kept for later reads, and lent now.
    size_t idleCount() const;
    size_t lentCount() const;

  private:
    // Ends a lease: an attachment still attached goes back to the idle ones.
    void giveBack(std::unique_ptr<Pooled> pooled) noexcept;
    void dropIdle() noexcept;

    const AttachParams params_;
    const size_t most_;
    mutable std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Pooled>> idle_;
    size_t lent_ = 0;
};

}  // namespace db
