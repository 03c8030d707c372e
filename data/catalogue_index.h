#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "data/catalogue_picture_file.h"
#include "data/catalogue_reader.h"
#include "data/catalogue_snapshot.h"
#include "db/attachment.h"

namespace db {
class StatementWatch;
}

namespace data {

struct CatalogueIndexOptions {
    db::AttachParams database;
    // How often the database is asked whether titles changed.
    std::chrono::milliseconds pollInterval{1000};
    // How long start() waits before the first attachment and load, unless
    // loadNow() comes first: the server host lets the first visitor's
    // session open the database and get its page before the index reads
    // every title (seconds of a core on 100,000 titles).
    std::chrono::milliseconds firstLoadDelay{0};
    // Where the index reports loading, refreshing and failures.
    std::function<void(const std::string&)> log;
    // Where the index keeps a picture of itself between runs (none when
    // empty): a start reads it, checks it against the database and then
    // reads only the titles written since, instead of every title.
    std::filesystem::path pictureFile;
};

// The catalogue index of the process: one picture of all titles, shared by
// every session, loaded in the background and kept fresh on a connection of
// its own. Other programs write the same database, so it asks once a poll
// interval whether the titles or authors were written (the monitoring
// tables' record counts; where the account may not read them, whether any
// other transaction started) and then reads what changed: the titles
// written since the oldest transaction that was still open at the last
// read, all ids when titles were deleted, and the orders of the columns
// whose values changed. Nothing is added to the database.
//
// The index stays off where the title, ISBN or barcode column compares
// other than byte for byte (a collation of its own), since searches would
// then no longer match the database's.
class CatalogueIndex {
  public:
    explicit CatalogueIndex(CatalogueIndexOptions options);
    ~CatalogueIndex();
    CatalogueIndex(const CatalogueIndex&) = delete;
    CatalogueIndex& operator=(const CatalogueIndex&) = delete;

    // Starts loading in the background; stop() (or the destructor) ends it,
    // cancelling a statement under way.
    void start();
    void stop();

    // The current picture; none while loading or when the index is off.
    std::shared_ptr<const CatalogueSnapshot> snapshot() const;
    // The same, but while the first load is under way, waits for it up to
    // the bound (a search answered once it is ready beats one the database
    // runs beside the load). None at once when the index is off or its last
    // load failed.
    std::shared_ptr<const CatalogueSnapshot> snapshotWithin(std::chrono::milliseconds bound) const;
    // Ends the wait before the first load (see firstLoadDelay).
    void loadNow();
    // Asks for a refresh now, e.g. after this program wrote a title.
    void refreshSoon();
    // Completed refreshes that read changes, for tests and benchmarks.
    std::uint64_t refreshes() const;

    // A number that moves whenever a poll saw titles, authors, readers,
    // media types or the settings written (and at every poll until the
    // transactions that were open then have ended), and when a picture is
    // published. Rows read while it holds its value were current when it
    // was read, up to one poll interval. None while there is no picture or
    // the last poll is more than a few poll intervals ago (the index cannot
    // reach the database): then nothing read may be kept.
    std::optional<std::uint64_t> changeMark() const;

  private:
    void run();
    bool waitForFirstLoad();  // false when stopping
    bool attach();
    bool comparesBytewise();
    void load();
    // The picture file read on a second thread: its titles and orders, or
    // why not; the time it took.
    struct PictureRead {
        std::shared_ptr<CatalogueSnapshot> snapshot;
        std::string why;
        std::string milliseconds;
    };
    static PictureRead readPicture(const std::filesystem::path& file,
                                   const CataloguePictureHead& head);
    // The picture once read, with its log line; none when it cannot be used.
    std::shared_ptr<CatalogueSnapshot> pictureRead();
    // Loads from the saved picture and the titles written since; false when
    // the picture does not belong to the database as it is now.
    bool loadFromPicture(const CataloguePictureHead& head);
    // Publishes a picture made without postings, then builds them.
    void publishThenIndex(std::shared_ptr<const CatalogueSnapshot> snapshot);
    void savePicture(const std::vector<CatalogueRecord>& records, const SortOrders& orders);
    void saveSnapshotPicture();
    std::string databaseName() const;
    std::string columnsKey() const;
    void poll();
    void refresh(const WriteCounters& before, std::shared_ptr<const CatalogueSnapshot> old);
    // A new base once the picture's overlay has grown past its bound,
    // built in the background; taken as soon as it is there.
    void compactIfDue();
    void takeCompaction();
    void publish(std::shared_ptr<const CatalogueSnapshot> snapshot);
    void endFirstLoad();                               // searches wait for it no longer
    bool waitFor(std::chrono::milliseconds interval);  // false when stopping
    bool stopping() const;
    // Runs a step of reads under the index's own time limit; stop()
    // cancels it. A step that would start once stop() came is not run.
    void watched(const std::function<void()>& step);
    void log(const std::string& text) const;

    CatalogueIndexOptions options_;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
    bool stop_ = false;
    bool refreshAsked_ = false;
    bool loadAsked_ = false;
    bool firstLoading_ = false;  // from start() until a picture, the end or a failure
    std::uint64_t refreshes_ = 0;
    std::shared_ptr<const CatalogueSnapshot> snapshot_;

    // Owned by the index's thread; the attachment and the watch of the step
    // under way are also reached under attachmentMutex_ by stop().
    std::mutex attachmentMutex_;
    db::Attachment attachment_;
    db::StatementWatch* watch_ = nullptr;
    CatalogueReader::OrderKinds orderKinds_;  // how each column is ordered
    WriteCounters last_;
    std::int64_t watermark_ = 0;                         // read titles written from here on
    std::int64_t pendingUntil_ = 0;                      // writers below this may still commit
    bool deletesPending_ = false;                        // and some of them deleted titles
    bool authorsPending_ = false;                        // or wrote authors
    int ownTransactions_ = 0;                            // started by the index since the last poll
    std::int64_t shownPendingUntil_ = 0;                 // the same for the other shown tables
    std::chrono::steady_clock::time_point nextRefresh_;  // none before this

    // The compaction under way, with the ids written or deleted and the
    // columns read anew since the picture it started from.
    std::future<std::shared_ptr<const CatalogueSnapshot>> compaction_;
    std::vector<std::int32_t> changedSinceCompaction_;
    std::array<bool, kSortColumnCount> rereadSinceCompaction_{};

    // The saved picture: read at the start, written after a load and, when
    // refreshes changed the index, now and then and at the end.
    std::future<PictureRead> pictureRead_;  // the picture being read, until it is used
    std::optional<CataloguePictureHead> pictureHead_;
    // The log line of a load, written when its picture is published.
    std::function<std::string()> loadLine_;
    std::string database_;                  // name and creation time
    std::optional<std::uint64_t> authors_;  // fingerprint, read before their order
    bool pictureBehind_ = false;            // refreshes since the last save
    std::chrono::steady_clock::time_point pictureSaved_;

    std::atomic<std::uint64_t> changes_{0};
    std::atomic<std::int64_t> lastPoll_{0};  // steady clock, nanoseconds; 0: none
};

}  // namespace data
