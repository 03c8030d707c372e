#pragma once

#include <array>
#include <atomic>
#include <cstdint>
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
#include "data/trigram_postings.h"

namespace data {

class LikePattern;

// What the catalogue index keeps of one title: its id, its title upper-cased
// by the database (none for a NULL title), ISBN and barcode, and a hash of
// each sort value, by which a refresh sees which orders a change moved.
struct CatalogueRecord {
    std::int32_t id = 0;
    std::optional<std::string> upperTitle;
    std::optional<std::string> isbn;
    std::optional<std::string> barcode;
    std::array<std::uint32_t, kSortColumnCount> sortHashes{};
};

// The ids of all titles in the database's ascending order of one sort
// column (ties by id), one list per column.
using SortOrders = std::array<std::vector<std::int32_t>, kSortColumnCount>;

// One immutable picture of the catalogue, read by every session at once:
// the titles packed into one buffer, with trigram postings in front of it
// so that a search checks only the titles that can match; ISBN and barcode
// hashed for equality; and for every sort column each title's place in the
// database's order. Answers a title search with the ordered ids.
class CatalogueSnapshot {
  public:
    // Whether the constructor builds the trigram postings (seconds of a
    // core on a million titles) or leaves them to addPostings().
    enum class Postings { Now, Later };
    // records in ascending id order; orders as the database sorted them,
    // each holding exactly the records' ids.
    CatalogueSnapshot(const std::vector<CatalogueRecord>& records, const SortOrders& orders,
                      Postings postings = Postings::Now);
    // Builds the postings of a picture made with Postings::Later, while
    // searches may already use it: until they are in place a search passes
    // over all titles, with the same answer.
    void addPostings();
    bool hasPostings() const { return postingsReady_.load(std::memory_order_acquire); }

    std::size_t size() const { return ids_.size(); }
    // Bytes held.
    std::size_t memoryUsage() const;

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
    const std::vector<std::int32_t>& ids() const { return ids_; }

  private:
    std::int32_t rowOf(std::int32_t id) const;  // -1 when unknown
    std::string_view title(std::size_t row) const;
    std::string_view isbn(std::size_t row) const;
    std::string_view barcode(std::size_t row) const;
    std::vector<std::int32_t> titleMatches(const LikePattern& pattern) const;
    // The rows whose title holds the needle and passes the check, by one
    // pass over all titles.
    template <class Check>
    std::vector<std::int32_t> scanTitles(std::string_view needle, Check check) const;
    std::vector<std::int32_t> codeMatches(std::string_view code) const;
    std::vector<std::int32_t> ordered(std::vector<std::int32_t> rows, SortColumn column,
                                      bool descending) const;

    std::vector<std::int32_t> ids_;  // row -> id, ascending
    // Upper-cased titles, each followed by a NUL byte; titleStart_[row] is
    // where the row's title begins (one more entry marks the end).
    std::string titles_;
    std::vector<std::uint32_t> titleStart_;
    std::vector<bool> titleNull_;
    TrigramPostings titleTrigrams_;  // read only once postingsReady_ is set
    std::atomic<bool> postingsReady_{false};
    // ISBN and barcode of each row, one after the other in codes_.
    std::string codes_;
    std::vector<std::uint32_t> codeStart_;  // 2 * row: ISBN, 2 * row + 1: barcode
    std::vector<bool> codeNull_;
    // Hash of each code without its trailing blanks, with the row, sorted.
    std::vector<std::pair<std::uint32_t, std::int32_t>> codeIndex_;
    std::array<std::vector<std::int32_t>, kSortColumnCount> order_;     // rows ascending
    std::array<std::vector<std::int32_t>, kSortColumnCount> position_;  // row -> place
    std::vector<std::array<std::uint32_t, kSortColumnCount>> sortHashes_;

    ListCache lists_;    // ordered ids by pattern, code, column and direction
    ListCache matches_;  // the rows whose title matches, by pattern
};

// A hash of a code for the index: equal under the database's padded
// comparison gives equal hashes.
std::uint32_t codeHash(std::string_view code);

}  // namespace data
