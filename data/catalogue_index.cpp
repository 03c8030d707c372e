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
    // The picture needs no database: its head is read now, the rest on a
    // second thread while the first visitor comes and while the database
    // is attached and checked against the head.
    if (!options_.pictureFile.empty()) {
        std::string why;
        pictureHead_ = readCataloguePictureHead(options_.pictureFile, why);
        if (pictureHead_)
            pictureRead_ =
                std::async(std::launch::async, [file = options_.pictureFile, head = *pictureHead_] {
                    return readPicture(file, head);
                });
        else
            log("Katalogindex: Bild nicht verwendet, " + why);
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
    if (compaction_.valid()) compaction_.get();  // of the picture before: dropped
    nextRefresh_ = {};
    if (pictureRead_.valid() && loadFromPicture(*pictureHead_)) return;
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

CatalogueIndex::PictureRead CatalogueIndex::readPicture(const std::filesystem::path& file,
                                                        const CataloguePictureHead& head) {
    auto started = std::chrono::steady_clock::now();
    PictureRead result;
    try {
        if (std::optional<CataloguePicture> picture = readCataloguePicture(file, result.why)) {
            if (picture->head == head) {
                result.snapshot = std::move(picture->snapshot);
                result.milliseconds = millisecondsSince(started);
            } else {
                result.why = "es wurde beim Lesen ersetzt";
            }
        }
    } catch (const std::exception& error) {  // out of memory
        result.snapshot.reset();
        result.why = error.what();
    }
    return result;
}

std::shared_ptr<CatalogueSnapshot> CatalogueIndex::pictureRead() {
    PictureRead read = pictureRead_.get();
    if (read.snapshot)
        log("Katalogindex: Bild gelesen, " + std::to_string(read.snapshot->size()) + " Titel, " +
            read.milliseconds + " ms");
    else
        log("Katalogindex: Bild nicht verwendet, " + read.why);
    return std::move(read.snapshot);
}

bool CatalogueIndex::loadFromPicture(const CataloguePictureHead& head) {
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
        pictureRead_ = {};  // waits for the read to end
        return false;
    }
    // One pass of the database over the titles tells whether any was
    // written since the picture's watermark, or deleted (fewer titles).
    authors_ = reader.authorsFingerprint(transaction);
    CatalogueReader::TitleCount titles = reader.titleCount(transaction, head.watermark);
    transaction.commit();
    // Then the picture, read meanwhile: used only now that its head passed.
    std::shared_ptr<CatalogueSnapshot> saved = pictureRead();
    if (!saved) return false;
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

void CatalogueIndex::publishThenIndex(std::shared_ptr<const CatalogueSnapshot> snapshot) {
    bool loading = static_cast<bool>(loadLine_);
    publish(snapshot);
    auto started = std::chrono::steady_clock::now();
    snapshot->addIndexes();
    if (loading)
        log("Katalogindex: Trigramme und Wörter gebildet in " + millisecondsSince(started) +
            " ms, " + std::to_string(snapshot->memoryUsage() / 1024) + " KB");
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
    // With the record counts readable, a table without counts was not
    // touched since the engine opened the database: 0 writes (its counts
    // appear with its first read, such as the index's own load).
    const bool counted = now.bookWrites.has_value();
    auto countMoved = [counted](const std::optional<std::int64_t>& current,
                                const std::optional<std::int64_t>& before) {
        return counted ? current.value_or(0) != before.value_or(0) : current != before;
    };
    // Authors written: the saved picture's fingerprint of them is read
    // before the refresh reads their order (so at worst it is older, and
    // the next start reads the order anew).
    const bool authorsWritten = countMoved(now.authorWrites, last_.authorWrites);
    if (authorsWritten) authors_ = reader.authorsFingerprint(transaction);
    transaction.commit();

    bool asked = false;
    {
        std::lock_guard guard(mutex_);
        std::swap(asked, refreshAsked_);
    }
    bool written;
    if (counted) {
        written = countMoved(now.bookWrites, last_.bookWrites) || authorsWritten;
    } else {
        // Without the counts: any transaction but the index's own.
        written = now.nextTransaction > last_.nextTransaction + ownTransactions_;
    }
    ownTransactions_ = 1;
    // A writer still open when its rows were counted commits later: read
    // again until every transaction open at that time has ended.
    if (written || asked) pendingUntil_ = std::max(pendingUntil_, now.nextTransaction);
    if (!counted || countMoved(now.bookDeletes, last_.bookDeletes)) deletesPending_ = true;
    if (authorsWritten) authorsPending_ = true;
    if (!now.shownWrites || now.shownWrites != last_.shownWrites)
        shownPendingUntil_ = std::max(shownPendingUntil_, now.nextTransaction);
    takeCompaction();
    bool moved = pendingUntil_ > 0 || shownPendingUntil_ > 0;
    // Finding what changed is a pass over all titles in the database (a
    // second or more of a core on a million): while others write every
    // second, the index refreshes at most a quarter of the time.
    auto started = std::chrono::steady_clock::now();
    if (pendingUntil_ > 0 && started >= nextRefresh_) {
        std::shared_ptr<const CatalogueSnapshot> old = snapshot();
        refresh(now, old);
        if (snapshot() != old) pictureBehind_ = true;
        ++ownTransactions_;
        auto ended = std::chrono::steady_clock::now();
        nextRefresh_ = ended + 3 * (ended - started);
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
    if (authorsPending_) {
        // Authors renamed leave their titles as they were: those whose
        // author's name changed are written anew with the name.
        std::vector<CatalogueRecord> renamed = old->renamedAuthors(reader.authorNames(transaction));
        std::vector<CatalogueRecord> written;
        written.reserve(change.written.size() + renamed.size());
        auto byId = [](const CatalogueRecord& a, const CatalogueRecord& b) { return a.id < b.id; };
        std::erase_if(renamed, [&](const CatalogueRecord& record) {
            return std::binary_search(change.written.begin(), change.written.end(), record, byId) ||
                   std::binary_search(change.gone.begin(), change.gone.end(), record.id);
        });
        std::merge(std::make_move_iterator(change.written.begin()),
                   std::make_move_iterator(change.written.end()),
                   std::make_move_iterator(renamed.begin()), std::make_move_iterator(renamed.end()),
                   std::back_inserter(written), byId);
        change.written = std::move(written);
    }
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
        publishThenIndex(std::move(next));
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
