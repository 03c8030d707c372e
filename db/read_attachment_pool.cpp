/*
 * Keeps one shared pool of read attachments per set of attach parameters and lends its attachments
 * out one read at a time. borrow takes an idle attachment, or attaches a new one while lent plus
 * idle stays under most_, or else waits on returned_. The Lease it returns hands its Pooled back
 * through giveBack when it is destroyed. giveBack keeps an attachment that is still attached among
 * the idle ones and detaches any other, while discard cuts off the leased attachment and every
 * idle one. mutex_ guards lent_ and idle_; borrow attaches and giveBack detaches with it released.
 */
#include "db/read_attachment_pool.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "db/statement_watchdog.h"

namespace db {

namespace {

// Statements kept on one attachment: the few texts a keyed result uses
// (16, 32, ... keys) for the lists the pages show.
constexpr size_t kKeptStatements = 8;

// Only these five fields decide whether two parameter sets share a pool, so sets that differ only
// in another field, such as connectTimeout, get the first pool made and its timeout.
bool sameParams(const AttachParams& a, const AttachParams& b) {
    return a.database == b.database && a.hostName == b.hostName && a.port == b.port &&
           a.user == b.user && a.password == b.password;
}

}  // namespace

void ReadAttachmentPool::Pooled::detach(std::chrono::seconds limit) noexcept {
    // The statements are released before the attachment they were prepared on goes. Any exception
    // from detaching ends in abandon, which keeps the noexcept promise.
    statements.clear();
    try {
        StatementWatch watch(attachment.handle(), limit);
        attachment.detach();
    } catch (...) {
        attachment.abandon();
    }
}

std::shared_ptr<ReadAttachmentPool> ReadAttachmentPool::of(const AttachParams& params) {
    // A process-wide registry holding only weak references, so a pool lives exactly as long as the
    // connections that hold it.
    static std::mutex mutex;
    static std::vector<std::weak_ptr<ReadAttachmentPool>> pools;
    std::lock_guard<std::mutex> lock(mutex);
    // Dead entries are swept on every call, so the list never grows beyond the pools still owned
    // plus the ones that died since the last call.
    std::erase_if(pools, [](const auto& pool) { return pool.expired(); });
    for (const auto& weak : pools) {
        auto pool = weak.lock();
        // lock can still come back empty if the last owner let go after the sweep, so the null
        // check is needed.
        if (pool && sameParams(pool->params(), params)) return pool;
    }
    auto pool = std::make_shared<ReadAttachmentPool>(params);
    pools.push_back(pool);
    return pool;
}

ReadAttachmentPool::~ReadAttachmentPool() {
    // Only idle attachments need detaching here: each Lease holds a shared_ptr to its pool, so
    // none can be lent while the destructor runs.
    for (auto& pooled : idle_) pooled->detach(std::chrono::seconds(params_.connectTimeout));
}

size_t ReadAttachmentPool::defaultMost() {
    // hardware_concurrency may report 0 when unknown, and the floor of 2 then still allows two
    // parallel reads; an 8-core machine gets 8.
    return std::max<size_t>(2, std::thread::hardware_concurrency());
}

ReadAttachmentPool::Lease ReadAttachmentPool::borrow(
    const std::shared_ptr<ReadAttachmentPool>& pool) {
    std::unique_lock<std::mutex> lock(pool->mutex_);
    // Example with most_ 4: three lent and none idle passes (3 + 0 < 4) and attaches a fourth,
    // while four lent and none idle waits for a giveBack.
    pool->returned_.wait(lock, [&] {
        return !pool->idle_.empty() || pool->lent_ + pool->idle_.size() < pool->most_;
    });
    // The place is counted while the lock is still held, so other borrowers see it taken during
    // the slow attach below.
    ++pool->lent_;
    if (!pool->idle_.empty()) {
        std::unique_ptr<Pooled> pooled = std::move(pool->idle_.back());
        pool->idle_.pop_back();
        return Lease(pool, std::move(pooled));
    }
    lock.unlock();
    // The lease ends (and gives its place back) even when attaching fails.
    Lease lease(pool, std::make_unique<Pooled>());
    // If attach throws, the lease is destroyed holding a Pooled that is not attached, so giveBack
    // gives back its place without putting it among the idle ones.
    lease.attachment() = Attachment::attach(pool->params_);
    return lease;
}

size_t ReadAttachmentPool::idleCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return idle_.size();
}

size_t ReadAttachmentPool::lentCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lent_;
}

void ReadAttachmentPool::giveBack(std::unique_ptr<Pooled> pooled) noexcept {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --lent_;
        // A discarded lease arrives with a null Pooled and a lost attachment fails isAttached;
        // neither goes back to idle_.
        if (pooled && pooled->attachment.isAttached()) {
            try {
                idle_.push_back(std::move(pooled));
            } catch (...) {
                // Out of memory: the attachment goes instead (below).
            }
        }
    }
    // One waiter is woken after unlocking: it can take either the returned attachment or the place
    // just freed.
    returned_.notify_one();
    // pooled is still set here only when it was not kept: it was not attached, or push_back threw.
    if (pooled) pooled->detach(std::chrono::seconds(params_.connectTimeout));
}

void ReadAttachmentPool::dropIdle() noexcept {
    std::vector<std::unique_ptr<Pooled>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The whole idle list is taken under the lock, and the cut-offs run after the lock is
        // released so borrowers are not held up.
        dropped.swap(idle_);
    }
    // Most likely their server stopped answering as well: a detach would
    // hold the caller for its limit each, so they are cut off at once.
    for (auto& pooled : dropped) {
        pooled->attachment.cutOff();
        pooled->statements.clear();
    }
}

ReadAttachmentPool::Lease::Lease(std::shared_ptr<ReadAttachmentPool> pool,
                                 std::unique_ptr<Pooled> pooled)
    : pool_(std::move(pool)), pooled_(std::move(pooled)) {}

ReadAttachmentPool::Lease::~Lease() {
    // A moved-from lease has a null pool_ and gives nothing back.
    if (pool_) pool_->giveBack(std::move(pooled_));
}

Attachment& ReadAttachmentPool::Lease::attachment() {
    return pooled_->attachment;
}

ReadAttachmentPool::Prepared& ReadAttachmentPool::Lease::statement(Transaction& transaction,
                                                                   const std::string& text) {
    auto& statements = pooled_->statements;
    // Texts are matched in a list of at most kKeptStatements entries. A miss drops the front entry
    // once the list is full, so eviction follows order of preparation, not of use. The returned
    // reference lasts only until the next call prepares on this lease, because erase and push_back
    // move the elements.
    for (Prepared& kept : statements)
        if (kept.text == text) return kept;
    Statement statement = Statement::prepare(pooled_->attachment, transaction, text);
    // The columns are copied once into shared storage, so every result read with this statement
    // can share them.
    auto columns = std::make_shared<const std::vector<ColumnInfo>>(statement.columns());
    if (statements.size() >= kKeptStatements) statements.erase(statements.begin());
    statements.push_back({text, std::move(statement), std::move(columns)});
    return statements.back();
}

void ReadAttachmentPool::Lease::discard() noexcept {
    if (!pooled_) return;
    // resetting pooled_ makes the destructor's giveBack receive null, so it only decrements lent_
    // and wakes a waiter.
    pooled_->attachment.cutOff();
    pooled_->statements.clear();
    pooled_.reset();
    pool_->dropIdle();
}

}  // namespace db
