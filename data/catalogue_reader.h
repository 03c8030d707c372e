#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/catalogue_snapshot.h"
#include "data/sort_values.h"
#include "db/value.h"

namespace db {
class Attachment;
class Transaction;
}  // namespace db

namespace data {

// How many rows of the titles and authors the database has written since
// it was opened, as its monitoring tables count them for all attachments
// (none where the account may not see them), and where its transaction
// numbers stand.
struct WriteCounters {
    std::int64_t oldestActive = 0;
    std::int64_t nextTransaction = 0;
    std::optional<std::int64_t> bookWrites;
    std::optional<std::int64_t> bookDeletes;
    std::optional<std::int64_t> authorWrites;
    // Writes to the other tables whose values the result list shows
    // (readers, media types) and to the settings (column captions).
    std::optional<std::int64_t> shownWrites;
};

// Reads what the catalogue index keeps from the database, in the caller's
// transaction. Every read may be stopped between two rows by the stop test.
class CatalogueReader {
  public:
    using StopTest = std::function<bool()>;

    CatalogueReader(db::Attachment& attachment, StopTest stopped)
        : attachment_(attachment), stopped_(std::move(stopped)) {}

    // For each sort column, how its values can be ordered here (see
    // SortValues); none where only the database can order them.
    using OrderKinds = std::array<std::optional<SortValues::Kind>, kSortColumnCount>;
    OrderKinds orderKinds(db::Transaction& transaction);

    // Every title, or only those written by transactions numbered from
    // sinceTransaction on; in ascending id order. Where values holds a
    // column's SortValues, the titles' values of that column are added to it.
    using ValuesByColumn = std::array<std::optional<SortValues>, kSortColumnCount>;
    std::vector<CatalogueRecord> records(db::Transaction& transaction,
                                         std::optional<std::int64_t> sinceTransaction = {},
                                         ValuesByColumn* values = nullptr);
    // The ids of all titles in ascending order of the column, ties by id:
    // with a kind, the values are read unordered and sorted here (many times
    // faster than the database's sort on a large catalogue).
    std::vector<std::int32_t> order(db::Transaction& transaction, SortColumn column,
                                    std::optional<SortValues::Kind> kind = {});
    // The titles of the ids, in ascending id order.
    std::vector<CatalogueRecord> records(db::Transaction& transaction,
                                         const std::vector<std::int32_t>& ids);
    // The ids of all titles, ascending, and into written those of the
    // titles written by transactions numbered from writtenSince on: one
    // pass over the titles where records() and ids apart would make two.
    std::vector<std::int32_t> ids(db::Transaction& transaction, std::int64_t writtenSince,
                                  std::vector<std::int32_t>& written);
    // Whether title a sorts before title b in the column's ascending order
    // (ties by id), as the database compares their values: one statement,
    // asked once a comparison, so that a title's place is the database's
    // own. Valid while the transaction is.
    std::function<bool(std::int32_t, std::int32_t)> sortsBefore(db::Transaction& transaction,
                                                                SortColumn column);
    // The name of a title's author (by its author id; none: no author) as
    // the records give it, for telling the titles whose author was renamed.
    // Valid while the reader is.
    using AuthorNames =
        std::function<std::optional<std::string_view>(std::optional<std::int32_t> authorId)>;
    AuthorNames authorNames(db::Transaction& transaction);
    WriteCounters counters(db::Transaction& transaction);
    // How many titles there are, and how many of them were written by
    // transactions numbered from sinceTransaction on: one pass of the
    // database, no title sent.
    struct TitleCount {
        std::size_t all = 0;
        std::size_t writtenSince = 0;
    };
    TitleCount titleCount(db::Transaction& transaction, std::int64_t sinceTransaction);
    // When the database was created, as text: with the attach string, which
    // database a saved picture belongs to.
    std::string creationTime(db::Transaction& transaction);
    // A hash of every author's sort value: equal while no author's value
    // changed, none added or deleted.
    std::uint64_t authorsFingerprint(db::Transaction& transaction);

  private:
    std::vector<CatalogueRecord> readRecords(db::Transaction& transaction, const std::string& where,
                                             const std::vector<db::Value>& parameters,
                                             ValuesByColumn* values);

    db::Attachment& attachment_;
    StopTest stopped_;
};

// Thrown when the stop test said stop in the middle of a read.
struct CatalogueReadStopped {};

}  // namespace data
