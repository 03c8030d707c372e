#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/catalogue_sort.h"
#include "data/every_field_search.h"
#include "data/list_cache.h"
#include "data/title_table.h"
#include "data/trigram_postings.h"

namespace data {

class LikePattern;
class WordIndex;

// What the catalogue index keeps of one title: its id, its title upper-cased
// by the database (none for a NULL title), ISBN and barcode, and a hash of
// each sort value, by which a refresh sees which orders a change moved; and
// the fields the search over every field reads, as the catalogue writes
// them, with the author's name as the result list shows it ("Last, First";
// ", " without an author or names).
struct CatalogueRecord {
    std::int32_t id = 0;
    std::optional<std::string> upperTitle;
    std::optional<std::string> isbn;
    std::optional<std::string> barcode;
    std::array<std::uint32_t, kSortColumnCount> sortHashes{};
    std::optional<std::string> title;
    std::optional<std::string> subtitle;
    std::optional<std::string> subtitle2;
    std::optional<std::string> keywords;
    std::optional<std::string> subject;
    std::optional<std::int32_t> authorId;
    std::optional<std::string> authorName;
    bool operator==(const CatalogueRecord&) const = default;
};

// The ids of all titles in the database's ascending order of one sort
// column (ties by id), one list per column.
using SortOrders = std::array<std::vector<std::int32_t>, kSortColumnCount>;

// What a refresh read: the titles written and deleted since the picture,
// and for each column either its whole order anew or a comparison by which
// the titles that moved in it are put in their places.
struct CatalogueChange {
    std::vector<CatalogueRecord> written;  // new or changed, ascending id
    std::vector<std::int32_t> gone;        // deleted ids, ascending
    // The ids of all titles in a column's ascending order, where read anew.
    std::array<std::optional<std::vector<std::int32_t>>, kSortColumnCount> reread;
    // Whether title a sorts before title b in the column (ties by id), as
    // the database says; b is a title of the picture left as it was.
    std::function<bool(SortColumn column, std::int32_t a, std::int32_t b)> before;
    // Every written title is placed anew in every column, not only where
    // its sort hash changed.
    bool placeAll = false;
};

// One immutable picture of the catalogue, read by every session at once,
// that answers a title search with the ordered ids.
//
// A picture is a large base shared with the pictures before and after it
// (the packed titles with their trigram postings, and each column's order
// of the base's rows) and a small overlay of what changed since the base
// was built: the base rows hidden (changed or deleted) and the titles
// written since, each with its place among the base rows in every order. A
// search takes the base's candidates less the hidden rows and checks the
// overlay's titles directly, then merges the two in the column's order. So
// a refresh that read a few titles costs in proportion to them and to the
// overlay (a copy of the overlay and a bitmap of the hidden rows), not to
// the catalogue: building the postings and orders of a million titles takes
// seconds of CPU. Once the overlay grows past a bound, the catalogue index
// builds a new base in the background (compacted()) and carries the
// changes made meanwhile onto it (carriedOnto()).
class CatalogueSnapshot {
  public:
    // Whether the constructor builds the trigram postings and the word
    // index (seconds of a core on a million titles) or leaves them to
    // addIndexes().
    enum class Postings { Now, Later };
    // records in ascending id order; orders as the database sorted them,
    // each holding exactly the records' ids.
    CatalogueSnapshot(const std::vector<CatalogueRecord>& records, const SortOrders& orders,
                      Postings postings = Postings::Now);
    // The same from the parts the picture on disk keeps: the table's arrays,
    // the searched fields and each column's order of the rows. Throws
    // std::runtime_error when an order is not one of all rows.
    CatalogueSnapshot(TitleArrays arrays, SearchedColumns searched, SortOrders orderRows,
                      Postings postings);
    // Builds the postings and the word index of a base made with
    // Postings::Later, while searches may already use it (and the pictures
    // that share its base): until they are in place a title search passes
    // over all titles and a search over every field over all records, with
    // the same answers; suggestions and corrections are none meanwhile.
    void addIndexes() const;
    bool hasPostings() const;
    bool hasWordIndex() const;

    std::size_t size() const;
    // Bytes held, the shared base included, and of those by the word index.
    std::size_t memoryUsage() const;
    std::size_t wordIndexMemoryUsage() const;
    // Titles kept beside the base (written or hidden since it was built).
    std::size_t overlaySize() const { return extras_.size() + hiddenCount_; }

    // This picture with the change: the same base, a new overlay.
    std::shared_ptr<const CatalogueSnapshot> changed(const CatalogueChange& change) const;
    // The same titles and orders in a new base of their own, without an
    // overlay (the seconds of a whole build).
    std::shared_ptr<const CatalogueSnapshot> compacted() const;
    // This picture on the base of compacted, a compacted() of an earlier
    // picture: the titles of ids (those written or deleted since that one)
    // are taken from here, and so are the whole orders of the reread
    // columns (read anew since).
    std::shared_ptr<const CatalogueSnapshot> carriedOnto(
        const CatalogueSnapshot& compacted, const std::vector<std::int32_t>& ids,
        const std::array<bool, kSortColumnCount>& reread) const;

    // The ids of the titles whose upper-cased title matches the pattern, or
    // (with a code) whose ISBN or barcode equals it, in the order of the
    // column, ascending or descending; ties by ascending id when ascending
    // and by descending id when descending, as "ORDER BY x DESC, b.ID DESC".
    // The lists of the last 64 searches are kept (the least recently used
    // one goes first), so that a search many visitors make is answered once.
    std::shared_ptr<const std::vector<std::int32_t>> find(const LikePattern& titlePattern,
                                                          const std::string* code,
                                                          SortColumn column, bool descending) const;

    // The ids of the titles in which every word of the term occurs in some
    // field (title, subtitles, author, keywords, subject, ISBN, barcode), in
    // any order, case and German letters folded; ordered as find() orders.
    std::shared_ptr<const std::vector<std::int32_t>> findEveryField(std::string_view term,
                                                                    SortColumn column,
                                                                    bool descending) const;
    // Up to most titles and author names that start with or hold what was
    // typed, the best first.
    std::vector<Suggestion> suggestions(std::string_view typed, std::size_t most) const;
    // Up to most terms made of the catalogue's own words that are close to
    // the term (for a search that found nothing); none when nothing is close.
    std::vector<std::string> corrections(std::string_view term, std::size_t most) const;

    // The parts a refresh starts from.
    std::vector<CatalogueRecord> records() const;
    std::vector<std::int32_t> orderedIds(SortColumn column) const;
    bool contains(std::int32_t id) const;
    // The sort hashes of a title; none when it is not in the picture.
    std::optional<std::array<std::uint32_t, kSortColumnCount>> sortHashes(std::int32_t id) const;
    // The titles (ascending id) whose author's name is not the one
    // nameOf gives for their author id any more, with that name.
    std::vector<CatalogueRecord> renamedAuthors(
        const std::function<std::optional<std::string_view>(std::optional<std::int32_t>)>& nameOf)
        const;
    // All ids, ascending (made on first use where the overlay holds some).
    const std::vector<std::int32_t>& ids() const;

  private:
    // One column's order of the base rows, and each base row's place in it.
    struct ColumnOrder {
        std::vector<std::int32_t> rows;
        std::vector<std::int32_t> position;
    };
    // An overlay title's place in a column: before the base row at place
    // slot (after all base rows when slot is the base's size) and after
    // any hidden base rows right before it; overlay titles of one slot in
    // the order of the list that holds these.
    struct ExtraPlace {
        std::uint32_t slot;
        std::int32_t extra;  // index into extras_
    };

    CatalogueSnapshot();
    bool hidden(std::size_t baseRow) const {
        return !hidden_.empty() && (hidden_[baseRow / 64] >> (baseRow % 64) & 1);
    }
    void hide(std::size_t baseRow);
    std::size_t baseSize() const;
    std::int32_t idOf(std::int32_t row) const;    // base rows first, then the overlay's
    std::int32_t extraOf(std::int32_t id) const;  // -1 when not in the overlay
    // A title's place in a column's order as one number: base rows and
    // overlay titles compare by it. None for an unknown id.
    std::optional<std::uint64_t> placeOf(SortColumn column, std::int32_t id) const;
    std::uint32_t nextVisible(const ColumnOrder& order, std::uint32_t place) const;
    void rebuildOrder(std::size_t column, const std::vector<std::int32_t>& ids);
    void placeMoved(std::size_t column, std::vector<ExtraPlace>& places, std::int32_t extra,
                    const CatalogueChange& change) const;
    void keyExtras(std::size_t column);
    std::vector<std::int32_t> titleMatches(const LikePattern& pattern) const;
    std::vector<std::int32_t> codeMatches(std::string_view code) const;
    std::vector<std::int32_t> everyFieldMatches(std::string_view term) const;
    bool baseStillShows(const WordIndex& words, const Suggestion& suggestion) const;
    // The rows (base rows shown, then the overlay's) in which each folded
    // word begins a word of some field.
    std::vector<std::int32_t> rowsWithAllWords(const std::vector<std::string>& foldedWords) const;
    std::vector<std::int32_t> ordered(std::vector<std::int32_t> rows, SortColumn column,
                                      bool descending) const;
    std::vector<std::int32_t> orderedBase(std::vector<std::int32_t> rows, std::size_t c) const;

    std::shared_ptr<const TitleTable> base_;
    std::array<std::shared_ptr<const ColumnOrder>, kSortColumnCount> orders_;
    // The overlay: the base rows no longer shown (a bitmap; empty when
    // none), the titles written since (ascending id; row baseSize() + i),
    // and their places in every column, in order, with each one's place as
    // a key that compares with a base row's (position << 32 | 0xFFFFFFFF).
    std::vector<std::uint64_t> hidden_;
    std::size_t hiddenCount_ = 0;
    std::vector<CatalogueRecord> extras_;
    std::array<std::vector<ExtraPlace>, kSortColumnCount> extraPlaces_;
    std::array<std::vector<std::uint64_t>, kSortColumnCount> extraKeys_;  // by extra
    // The words of the overlay's titles (rows: their places in extras_;
    // none without any) and their ids.
    std::shared_ptr<const WordIndex> extraWords_;
    std::vector<std::int32_t> extraIds_;

    mutable std::once_flag idsMade_;
    mutable std::vector<std::int32_t> ids_;  // with an overlay: all ids

    ListCache lists_;      // ordered ids by pattern, code, column and direction
    RowSetCache matches_;  // the rows whose title matches, by pattern
};

}  // namespace data
