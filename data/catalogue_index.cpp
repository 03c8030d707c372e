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
// How often at most the picture on disk is written anew while refreshes
// change the index (and once more at the end): a start reads what changed
// since, so an older picture costs a longer read, not a wrong answer.
constexpr std::chrono::minutes kPictureInterval{10};

std::string millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count());
}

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
    if (loadLine_) log(std::exchange(loadLine_, nullptr)());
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
    // The picture needs no database: read while the first visitor comes.
    if (!options_.pictureFile.empty()) {
        auto started = std::chrono::steady_clock::now();
        std::string why;
        try {
            if (std::optional<CataloguePicture> picture =
                    readCataloguePicture(options_.pictureFile, why)) {
                std::string read = millisecondsSince(started);
                pictured_ = std::make_shared<CatalogueSnapshot>(picture->records, picture->orders,
                                                                CatalogueSnapshot::Postings::Later);
                pictureHead_ = std::move(picture->head);
                log("Katalogindex: Bild gelesen, " + std::to_string(pictured_->size()) +
                    " Titel, " + millisecondsSince(started) + " ms (die Datei in " + read + " ms)");
            }
        } catch (const std::exception& error) {  // out of memory
            pictured_.reset();
            why = error.what();
        }
        if (!pictured_) log("Katalogindex: Bild nicht verwendet, " + why);
    }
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
            if (pictureBehind_ &&
                std::chrono::steady_clock::now() - pictureSaved_ >= kPictureInterval)
                saveSnapshotPicture();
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
    if (pictureBehind_) saveSnapshotPicture();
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
    if (pictured_) {
        std::shared_ptr<CatalogueSnapshot> pictured = std::move(pictured_);
        if (loadFromPicture(std::move(pictured), *pictureHead_)) return;
    }
    auto started = std::chrono::steady_clock::now();
    CatalogueReader reader(attachment_, [this] { return stopping(); });
    db::Transaction polling = attachment_.startTransaction(db::TransactionMode::ReadOnly);
    WriteCounters before = reader.counters(polling);
    database_ = databaseName() + " " + reader.creationTime(polling);
    polling.commit();

    // One read of every title with its sort values; the orders are sorted
    // here where the values compare as the database compares them, and
    // read from the database only for the other columns.
    db::Transaction transaction =
        attachment_.startTransaction(db::TransactionMode::ReadOnlySnapshot);
    orderKinds_ = reader.orderKinds(transaction);
    authors_ = reader.authorsFingerprint(transaction);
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

    auto snapshot =
        std::make_shared<CatalogueSnapshot>(records, orders, CatalogueSnapshot::Postings::Later);
    auto milliseconds = [](auto duration) {
        return std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
    };
    std::string fromDatabase;  // the columns only the database could order
    for (std::size_t c = 0; c < kSortColumnCount; ++c)
        if (!orderKinds_[c]) fromDatabase += " " + sortExpression(static_cast<SortColumn>(c));
    if (!fromDatabase.empty()) log("Katalogindex: von der Datenbank sortiert:" + fromDatabase);
    last_ = before;
    ownTransactions_ = 2;
    watermark_ = before.oldestActive;
    pendingUntil_ = 0;
    loadLine_ = [=, size = snapshot->size()] {
        return "Katalogindex geladen: " + std::to_string(size) + " Titel, " +
               millisecondsSince(started) + " ms (gelesen in " + milliseconds(read - started) +
               " ms, sortiert in " + milliseconds(sorted - read) + " ms)";
    };
    publishThenIndex(snapshot);
    savePicture(records, orders);
}

bool CatalogueIndex::loadFromPicture(std::shared_ptr<CatalogueSnapshot> saved,
                                     const CataloguePictureHead& head) {
    auto started = std::chrono::steady_clock::now();
    CatalogueReader reader(attachment_, [this] { return stopping(); });
    db::Transaction transaction =
        attachment_.startTransaction(db::TransactionMode::ReadOnlySnapshot);
    WriteCounters before = reader.counters(transaction);
    database_ = databaseName() + " " + reader.creationTime(transaction);
    orderKinds_ = reader.orderKinds(transaction);
    std::string why;
    if (head.database != database_)
        why = "es stammt aus einer anderen Datenbank";
    else if (head.columns != columnsKey())
        why = "es ist anders sortiert";
    else if (before.nextTransaction < head.nextTransaction)
        why = "die Transaktionsnummern der Datenbank sind zurückgegangen";
    if (!why.empty()) {
        transaction.commit();
        log("Katalogindex: Bild nicht verwendet, " + why);
        return false;
    }
    // One pass of the database over the titles tells whether any was
    // written since the picture's watermark, or deleted (fewer titles).
    authors_ = reader.authorsFingerprint(transaction);
    CatalogueReader::TitleCount titles = reader.titleCount(transaction, head.watermark);
    transaction.commit();
    bool authorsChanged = head.authors == 0 || head.authors != *authors_;
    bool unchanged = titles.writtenSince == 0 && titles.all == saved->size() && !authorsChanged;

    auto lineOf = [=, size = saved->size()](const char* what) {
        return [=] {
            return "Katalogindex geladen: " + std::to_string(size) + " Titel aus dem Bild, " +
                   millisecondsSince(started) + " ms (" + what + ")";
        };
    };
    watermark_ = head.watermark;
    last_ = before;
    pendingUntil_ = 0;
    pictureSaved_ = std::chrono::steady_clock::now();  // the one on disk is recent
    if (unchanged) {
        ownTransactions_ = 1;
        loadLine_ = lineOf("nichts geändert");
        publishThenIndex(std::move(saved));
        return true;
    }
    // What changed as a refresh reads it: the titles written from the
    // watermark on, all ids (titles may have been deleted), the authors'
    // order when they changed.
    deletesPending_ = true;
    authorsPending_ = authorsChanged;
    loadLine_ = lineOf("Änderungen seitdem gelesen");
    refresh(before, saved);
    if (loadLine_) publishThenIndex(std::move(saved));  // nothing there to change after all
    ownTransactions_ = 2;
    pictureBehind_ = true;
    return true;
}

void CatalogueIndex::publishThenIndex(std::shared_ptr<CatalogueSnapshot> snapshot) {
    bool loading = static_cast<bool>(loadLine_);
    publish(snapshot);
    auto started = std::chrono::steady_clock::now();
    snapshot->addPostings();
    if (loading)
        log("Katalogindex: Trigramme gebildet in " + millisecondsSince(started) + " ms, " +
            std::to_string(snapshot->memoryUsage() / 1024) + " KB");
}

std::string CatalogueIndex::databaseName() const {
    return options_.database.hostName + ":" + options_.database.database;
}

std::string CatalogueIndex::columnsKey() const {
    std::string key;
    for (std::size_t c = 0; c < kSortColumnCount; ++c) {
        key += sortExpression(static_cast<SortColumn>(c));
        const auto& kind = orderKinds_[c];
        key += !kind ? "=D;" : *kind == SortValues::Kind::Text ? "=T;" : "=N;";
    }
    return key;
}

void CatalogueIndex::savePicture(const std::vector<CatalogueRecord>& records,
                                 const SortOrders& orders) {
    if (options_.pictureFile.empty()) return;
    auto started = std::chrono::steady_clock::now();
    CataloguePictureHead head{.database = database_,
                              .columns = columnsKey(),
                              .nextTransaction = last_.nextTransaction,
                              .watermark = watermark_,
                              .authors = authors_.value_or(0)};
    try {
        writeCataloguePicture(options_.pictureFile, head, records, orders);
        log("Katalogindex: Bild gespeichert, " + std::to_string(records.size()) + " Titel, " +
            millisecondsSince(started) + " ms");
    } catch (const std::exception& error) {
        log(std::string("Katalogindex: Bild nicht gespeichert, ") + error.what());
    }
    pictureBehind_ = false;
    pictureSaved_ = std::chrono::steady_clock::now();
}

void CatalogueIndex::saveSnapshotPicture() {
    std::shared_ptr<const CatalogueSnapshot> current = snapshot();
    if (!current) return;
    try {
        SortOrders orders;
        for (std::size_t c = 0; c < kSortColumnCount; ++c)
            orders[c] = current->orderedIds(static_cast<SortColumn>(c));
        savePicture(current->records(), orders);
    } catch (const std::exception& error) {  // out of memory: the index goes on without
        log(std::string("Katalogindex: Bild nicht gespeichert, ") + error.what());
        pictureBehind_ = false;
    }
}

void CatalogueIndex::poll() {
    CatalogueReader reader(attachment_, [this] { return stopping(); });
    db::Transaction transaction = attachment_.startTransaction(db::TransactionMode::ReadOnly);
    WriteCounters now = reader.counters(transaction);
    // Authors written: the saved picture's fingerprint of them is read
    // before the refresh reads their order (so at worst it is older, and
    // the next start reads the order anew).
    if (now.authorWrites != last_.authorWrites) authors_ = reader.authorsFingerprint(transaction);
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
    bool moved = pendingUntil_ > 0 || shownPendingUntil_ > 0;
    if (pendingUntil_ > 0) {
        std::shared_ptr<const CatalogueSnapshot> old = snapshot();
        refresh(now, old);
        if (snapshot() != old) pictureBehind_ = true;
        ++ownTransactions_;
    }
    if (now.oldestActive >= shownPendingUntil_) shownPendingUntil_ = 0;
    last_ = now;
    if (moved) ++changes_;
    lastPoll_ = std::chrono::steady_clock::now().time_since_epoch().count();
}

void CatalogueIndex::refresh(const WriteCounters& before,
                             std::shared_ptr<const CatalogueSnapshot> old) {
    CatalogueReader reader(attachment_, [this] { return stopping(); });
    db::Transaction transaction =
        attachment_.startTransaction(db::TransactionMode::ReadOnlySnapshot);
    std::vector<CatalogueRecord> changed = reader.records(transaction, watermark_);
    bool deleted = deletesPending_;
    std::vector<std::int32_t> liveIds;
    if (deleted) liveIds = reader.ids(transaction);

    // Merge: the old records, less the deleted, with the changed ones. A
    // title moves in an order when it is new or its value there changed.
    std::vector<CatalogueRecord> records = old->records();
    std::array<std::vector<std::int32_t>, kSortColumnCount> moved;
    std::vector<CatalogueRecord> merged;
    merged.reserve(records.size() + changed.size());
    auto oldIt = records.begin();
    for (CatalogueRecord& record : changed) {
        while (oldIt != records.end() && oldIt->id < record.id)
            merged.push_back(std::move(*oldIt++));
        bool known = oldIt != records.end() && oldIt->id == record.id;
        for (std::size_t c = 0; c < kSortColumnCount; ++c)
            if (!known || oldIt->sortHashes[c] != record.sortHashes[c])
                moved[c].push_back(record.id);
        if (known) ++oldIt;
        merged.push_back(std::move(record));
    }
    while (oldIt != records.end()) merged.push_back(std::move(*oldIt++));
    std::vector<std::int32_t> gone;
    if (deleted) {
        auto isGone = [&liveIds](const CatalogueRecord& record) {
            return !std::binary_search(liveIds.begin(), liveIds.end(), record.id);
        };
        for (const CatalogueRecord& record : merged)
            if (isGone(record)) gone.push_back(record.id);
        merged.erase(std::remove_if(merged.begin(), merged.end(), isGone), merged.end());
    }

    bool anything = !changed.empty() || !gone.empty() || authorsPending_;
    if (anything) {
        SortOrders orders;
        for (std::size_t c = 0; c < kSortColumnCount; ++c) {
            auto column = static_cast<SortColumn>(c);
            bool reread = moved[c].size() > kMostPlacedTitles ||
                          (column == SortColumn::AuthorName && authorsPending_);
            if (reread) {
                orders[c] = reader.order(transaction, column, orderKinds_[c]);
                continue;
            }
            // The order less the titles that left it or moved, then each
            // moved title in its place.
            std::vector<std::int32_t> out = moved[c];
            out.insert(out.end(), gone.begin(), gone.end());
            std::sort(out.begin(), out.end());
            orders[c] = old->orderedIds(column);
            std::erase_if(orders[c], [&out](std::int32_t id) {
                return std::binary_search(out.begin(), out.end(), id);
            });
            std::vector<std::int32_t> placed;
            for (std::int32_t id : moved[c])
                if (!std::binary_search(gone.begin(), gone.end(), id)) placed.push_back(id);
            reader.placeInOrder(transaction, column, placed, orders[c]);
        }
        transaction.commit();
        publishThenIndex(std::make_shared<CatalogueSnapshot>(merged, orders,
                                                             CatalogueSnapshot::Postings::Later));
        std::lock_guard guard(mutex_);
        ++refreshes_;
    } else {
        transaction.commit();
    }
    watermark_ = before.oldestActive;
    if (before.oldestActive >= pendingUntil_) {
        pendingUntil_ = 0;
        deletesPending_ = authorsPending_ = false;
    }
}

}  // namespace data
