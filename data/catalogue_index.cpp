#include "data/catalogue_index.h"

#include <algorithm>
#include <future>
#include <set>

#include "db/cursor.h"
#include "db/errors.h"
#include "db/row_store.h"
#include "db/statement.h"
#include "db/statement_watchdog.h"
#include "db/transaction.h"

namespace data {

namespace {

constexpr std::chrono::seconds kRetryInterval{5};
// The limit of one step of reads: the first load of 1,000,000 titles takes
// 10-25 s, so a step still running after this long waits on a server that
// does not answer.
constexpr std::chrono::minutes kReadLimit{5};
// Beyond this many moved titles one full order is cheaper than placing each
// (about twenty look-ups a title on a million titles).
constexpr std::size_t kMostPlacedTitles = 200;

}  // namespace

CatalogueIndex::CatalogueIndex(CatalogueIndexOptions options) : options_(std::move(options)) {}

CatalogueIndex::~CatalogueIndex() {
    stop();
}

void CatalogueIndex::start() {
    if (thread_.joinable()) return;
    {
        std::lock_guard guard(mutex_);
        stop_ = false;
        firstLoading_ = true;
    }
    thread_ = std::thread([this] {
        run();
        std::lock_guard guard(mutex_);
        firstLoading_ = false;
        wake_.notify_all();
    });
}

void CatalogueIndex::stop() {
    {
        std::lock_guard guard(mutex_);
        stop_ = true;
        firstLoading_ = false;
    }
    wake_.notify_all();
    if (!thread_.joinable()) return;
    // A long read (the first load of a large catalogue) ends at once; a
    // server that does not answer never reads that, so a second later the
    // watchdog cuts the attachment off.
    {
        std::lock_guard guard(attachmentMutex_);
        if (watch_) watch_->cancelNow();
    }
    thread_.join();
}

void CatalogueIndex::watched(const std::function<void()>& step) {
    std::unique_lock lock(attachmentMutex_);
    if (stopping()) throw CatalogueReadStopped{};
    db::StatementWatch watch(attachment_.handle(), kReadLimit);
    watch_ = &watch;
    lock.unlock();
    try {
        step();
    } catch (...) {
        lock.lock();
        watch_ = nullptr;
        throw;
    }
    lock.lock();
    watch_ = nullptr;
}

std::shared_ptr<const CatalogueSnapshot> CatalogueIndex::snapshot() const {
    std::lock_guard guard(mutex_);
    return snapshot_;
}

std::shared_ptr<const CatalogueSnapshot> CatalogueIndex::snapshotWithin(
    std::chrono::milliseconds bound) const {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, bound, [this] { return snapshot_ || !firstLoading_; });
    return snapshot_;
}

void CatalogueIndex::endFirstLoad() {
    {
        std::lock_guard guard(mutex_);
        firstLoading_ = false;
    }
    wake_.notify_all();
}

void CatalogueIndex::loadNow() {
    {
        std::lock_guard guard(mutex_);
        loadAsked_ = true;
    }
    wake_.notify_all();
}

void CatalogueIndex::refreshSoon() {
    {
        std::lock_guard guard(mutex_);
        refreshAsked_ = true;
    }
    wake_.notify_all();
}

std::uint64_t CatalogueIndex::refreshes() const {
    std::lock_guard guard(mutex_);
    return refreshes_;
}

bool CatalogueIndex::stopping() const {
    std::lock_guard guard(mutex_);
    return stop_;
}

bool CatalogueIndex::waitForFirstLoad() {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, options_.firstLoadDelay, [this] { return stop_ || loadAsked_; });
    return !stop_;
}

bool CatalogueIndex::waitFor(std::chrono::milliseconds interval) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, interval, [this] { return stop_ || refreshAsked_; });
    return !stop_;
}

void CatalogueIndex::log(const std::string& text) const {
    if (options_.log) options_.log(text);
}

void CatalogueIndex::publish(std::shared_ptr<const CatalogueSnapshot> snapshot) {
    {
        std::lock_guard guard(mutex_);
        snapshot_ = std::move(snapshot);
        firstLoading_ = false;
    }
    wake_.notify_all();
    ++changes_;
    lastPoll_ = std::chrono::steady_clock::now().time_since_epoch().count();
}

std::optional<std::uint64_t> CatalogueIndex::changeMark() const {
    // Read the count first: a poll that ends in between moves it later.
    std::uint64_t changes = changes_;
    std::int64_t last = lastPoll_;
    if (last == 0) return std::nullopt;
    auto age = std::chrono::steady_clock::now().time_since_epoch() - std::chrono::nanoseconds(last);
    if (age > 3 * options_.pollInterval + std::chrono::seconds(2)) return std::nullopt;
    return changes;
}

void CatalogueIndex::run() {
    if (!waitForFirstLoad()) return;
    bool loaded = false;
    while (!stopping()) {
        try {
            if (!attachment_.isAttached()) {
                if (!attach()) return;
                loaded = false;
            }
            if (!loaded) {
                watched([this] { load(); });
                loaded = true;
            }
            if (!waitFor(options_.pollInterval)) break;
            watched([this] { poll(); });
        } catch (const CatalogueReadStopped&) {
            break;
        } catch (const std::exception& error) {
            if (stopping()) break;
            log(std::string("Katalogindex: ") + error.what());
            endFirstLoad();
            {
                std::lock_guard guard(attachmentMutex_);
                try {
                    attachment_.detach();
                } catch (...) {
                    attachment_.abandon();
                }
            }
            if (!waitFor(kRetryInterval)) break;
        }
    }
    std::lock_guard guard(attachmentMutex_);
    try {
        attachment_.detach();
    } catch (...) {
    }
}

// Attaches; false when the index must stay off.
bool CatalogueIndex::attach() {
    db::Attachment attachment = db::Attachment::attachBeforeLongRead(options_.database);
    {
        std::lock_guard guard(attachmentMutex_);
        attachment_ = std::move(attachment);
    }
    bool bytewise = false;
    watched([&] { bytewise = comparesBytewise(); });
    if (bytewise) return true;
    log("Katalogindex: aus, die Titelspalten vergleichen nicht Byte für Byte");
    endFirstLoad();
    std::lock_guard guard(attachmentMutex_);
    attachment_.detach();
    return false;
}

bool CatalogueIndex::comparesBytewise() {
    db::Transaction transaction = attachment_.startTransaction(db::TransactionMode::ReadOnly);
    db::Statement statement =
        db::Statement::prepare(attachment_, transaction,
                               "SELECT count(*) FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f"
                               " ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
                               " WHERE rf.RDB$RELATION_NAME = 'BOOKS' AND rf.RDB$FIELD_NAME IN "
                               "('TITLE', 'ISBN', 'BARCODE')"
                               " AND coalesce(rf.RDB$COLLATION_ID, f.RDB$COLLATION_ID, 0) = 0");
    db::Cursor cursor = statement.open(transaction);
    db::RowStore row;
    row.reset(statement.columns());
    bool bytewise = false;
    if (cursor.fetch()) {
        row.appendMessage(cursor.row());
        bytewise = row.cell(0, 0).number == 3;
        cursor.close();
    }
    transaction.commit();
    return bytewise;
}

void CatalogueIndex::load() {
    auto started = std::chrono::steady_clock::now();
    CatalogueReader reader(attachment_, [this] { return stopping(); });
    db::Transaction polling = attachment_.startTransaction(db::TransactionMode::ReadOnly);
    WriteCounters before = reader.counters(polling);
    polling.commit();

    // One read of every title with its sort values; the orders are sorted
    // here where the values compare as the database compares them, and
    // read from the database only for the other columns.
    db::Transaction transaction =
        attachment_.startTransaction(db::TransactionMode::ReadOnlySnapshot);
    orderKinds_ = reader.orderKinds(transaction);
    CatalogueReader::ValuesByColumn values;
    for (std::size_t c = 0; c < kSortColumnCount; ++c)
        if (orderKinds_[c]) values[c].emplace(*orderKinds_[c]);
    std::vector<CatalogueRecord> records = reader.records(transaction, {}, &values);
    SortOrders orders;
    for (std::size_t c = 0; c < kSortColumnCount; ++c)
        if (!values[c]) orders[c] = reader.order(transaction, static_cast<SortColumn>(c));
    transaction.commit();
    auto read = std::chrono::steady_clock::now();
    // The columns in turn on two cores.
    auto sortEvery = [&](std::size_t first) {
        for (std::size_t c = first; c < kSortColumnCount; c += 2) {
            if (!values[c]) continue;
            orders[c] = values[c]->orderedIds();
            values[c].reset();
        }
    };
    auto odd = std::async(std::launch::async, sortEvery, 1);
    sortEvery(0);
    odd.get();
    auto sorted = std::chrono::steady_clock::now();

    auto snapshot = std::make_shared<const CatalogueSnapshot>(records, orders);
    auto now = std::chrono::steady_clock::now();
    auto milliseconds = [](auto duration) {
        return std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
    };
    std::string fromDatabase;  // the columns only the database could order
    for (std::size_t c = 0; c < kSortColumnCount; ++c)
        if (!orderKinds_[c]) fromDatabase += " " + sortExpression(static_cast<SortColumn>(c));
    if (!fromDatabase.empty()) log("Katalogindex: von der Datenbank sortiert:" + fromDatabase);
    log("Katalogindex geladen: " + std::to_string(snapshot->size()) + " Titel, " +
        std::to_string(snapshot->memoryUsage() / 1024) + " KB, " + milliseconds(now - started) +
        " ms (gelesen in " + milliseconds(read - started) + " ms, sortiert in " +
        milliseconds(sorted - read) + " ms)");
    if (compaction_.valid()) compaction_.get();  // of the picture before: dropped
    nextRefresh_ = {};
    publish(std::move(snapshot));
    last_ = before;
    ownTransactions_ = 2;
    watermark_ = before.oldestActive;
    pendingUntil_ = 0;
}

void CatalogueIndex::poll() {
    CatalogueReader reader(attachment_, [this] { return stopping(); });
    db::Transaction transaction = attachment_.startTransaction(db::TransactionMode::ReadOnly);
    WriteCounters now = reader.counters(transaction);
    transaction.commit();

    bool asked = false;
    {
        std::lock_guard guard(mutex_);
        std::swap(asked, refreshAsked_);
    }
    bool written;
    if (now.bookWrites && last_.bookWrites) {
        written = now.bookWrites != last_.bookWrites || now.authorWrites != last_.authorWrites;
    } else {
        // Without the counts: any transaction but the index's own.
        written = now.nextTransaction > last_.nextTransaction + ownTransactions_;
    }
    ownTransactions_ = 1;
    // A writer still open when its rows were counted commits later: read
    // again until every transaction open at that time has ended.
    if (written || asked) pendingUntil_ = std::max(pendingUntil_, now.nextTransaction);
    if (!now.bookDeletes || now.bookDeletes != last_.bookDeletes) deletesPending_ = true;
    if (now.authorWrites != last_.authorWrites) authorsPending_ = true;
    if (!now.shownWrites || now.shownWrites != last_.shownWrites)
        shownPendingUntil_ = std::max(shownPendingUntil_, now.nextTransaction);
    takeCompaction();
    bool moved = pendingUntil_ > 0 || shownPendingUntil_ > 0;
    // Finding what changed is a pass over all titles in the database (a
    // second or more of a core on a million): while others write every
    // second, the index refreshes at most a quarter of the time.
    auto started = std::chrono::steady_clock::now();
    if (pendingUntil_ > 0 && started >= nextRefresh_) {
        refresh(now);
        ++ownTransactions_;
        auto ended = std::chrono::steady_clock::now();
        nextRefresh_ = ended + 3 * (ended - started);
    }
    if (now.oldestActive >= shownPendingUntil_) shownPendingUntil_ = 0;
    last_ = now;
    if (moved) ++changes_;
    lastPoll_ = std::chrono::steady_clock::now().time_since_epoch().count();
}

void CatalogueIndex::refresh(const WriteCounters& before) {
    std::shared_ptr<const CatalogueSnapshot> old = snapshot();
    CatalogueReader reader(attachment_, [this] { return stopping(); });
    db::Transaction transaction =
        attachment_.startTransaction(db::TransactionMode::ReadOnlySnapshot);
    CatalogueChange change;
    if (deletesPending_) {
        // One pass gives the ids of all titles and of those written; the
        // titles of the picture not among them are gone.
        std::vector<std::int32_t> written;
        std::vector<std::int32_t> liveIds = reader.ids(transaction, watermark_, written);
        change.written = reader.records(transaction, written);
        const std::vector<std::int32_t>& known = old->ids();
        std::set_difference(known.begin(), known.end(), liveIds.begin(), liveIds.end(),
                            std::back_inserter(change.gone));
    } else {
        change.written = reader.records(transaction, watermark_);
    }

    bool anything = !change.written.empty() || !change.gone.empty() || authorsPending_;
    if (anything) {
        // A title moves in an order when it is new or its value there
        // changed; where many moved, one read of the order costs less.
        std::array<std::size_t, kSortColumnCount> moved{};
        for (const CatalogueRecord& record : change.written) {
            auto hashes = old->sortHashes(record.id);
            for (std::size_t c = 0; c < kSortColumnCount; ++c)
                if (!hashes || (*hashes)[c] != record.sortHashes[c]) ++moved[c];
        }
        std::array<std::function<bool(std::int32_t, std::int32_t)>, kSortColumnCount> before;
        for (std::size_t c = 0; c < kSortColumnCount; ++c) {
            auto column = static_cast<SortColumn>(c);
            if (moved[c] > kMostPlacedTitles ||
                (column == SortColumn::AuthorName && authorsPending_)) {
                change.reread[c] = reader.order(transaction, column, orderKinds_[c]);
                rereadSinceCompaction_[c] = true;
            } else if (moved[c] > 0) {
                before[c] = reader.sortsBefore(transaction, column);
            }
        }
        change.before = [&before](SortColumn column, std::int32_t a, std::int32_t b) {
            return before[static_cast<std::size_t>(column)](a, b);
        };
        std::shared_ptr<const CatalogueSnapshot> next = old->changed(change);
        transaction.commit();
        if (compaction_.valid()) {
            for (const CatalogueRecord& record : change.written)
                changedSinceCompaction_.push_back(record.id);
            changedSinceCompaction_.insert(changedSinceCompaction_.end(), change.gone.begin(),
                                           change.gone.end());
        }
        publish(std::move(next));
        {
            std::lock_guard guard(mutex_);
            ++refreshes_;
        }
        compactIfDue();
    } else {
        transaction.commit();
    }
    watermark_ = before.oldestActive;
    if (before.oldestActive >= pendingUntil_) {
        pendingUntil_ = 0;
        deletesPending_ = authorsPending_ = false;
    }
}

void CatalogueIndex::compactIfDue() {
    std::shared_ptr<const CatalogueSnapshot> current = snapshot();
    // Each search checks the overlay's titles one by one: a few thousand
    // cost well under a millisecond.
    std::size_t bound = std::clamp<std::size_t>(current->size() / 100, 256, 4096);
    if (compaction_.valid() || current->overlaySize() <= bound) return;
    changedSinceCompaction_.clear();
    rereadSinceCompaction_ = {};
    compaction_ = std::async(std::launch::async, [current] { return current->compacted(); });
}

void CatalogueIndex::takeCompaction() {
    if (!compaction_.valid() ||
        compaction_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    std::shared_ptr<const CatalogueSnapshot> compacted = compaction_.get();
    std::shared_ptr<const CatalogueSnapshot> current = snapshot();
    if (changedSinceCompaction_.empty() &&
        rereadSinceCompaction_ == std::array<bool, kSortColumnCount>{})
        publish(std::move(compacted));
    else
        publish(current->carriedOnto(*compacted, changedSinceCompaction_, rereadSinceCompaction_));
    changedSinceCompaction_.clear();
    rereadSinceCompaction_ = {};
}

}  // namespace data
