#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/catalogue_sort.h"
#include "data/searched_columns.h"
#include "data/trigram_postings.h"

namespace data {

struct CatalogueRecord;
class LikePattern;
class WordIndex;

// A code's hash with its row, for the look-up of ISBN and barcode.
struct CodeEntry {
    std::uint32_t hash = 0;
    std::int32_t row = 0;
    auto operator<=>(const CodeEntry&) const = default;
};

// The packed arrays of a title table, rows in ascending id order; a table
// is made of them, and the picture on disk holds them as they are.
struct TitleArrays {
    std::vector<std::int32_t> ids;  // row -> id, ascending
    // Upper-cased titles, each followed by a NUL byte; titleStart[row] is
    // where the row's title begins (one more entry marks the end); 1 in
    // titleNull for a NULL title.
    std::string titles;
    std::vector<std::uint32_t> titleStart;
    std::vector<std::uint8_t> titleNull;
    // ISBN and barcode of each row, one after the other in codes.
    std::string codes;
    std::vector<std::uint32_t> codeStart;  // 2 * row: ISBN, 2 * row + 1: barcode
    std::vector<std::uint8_t> codeNull;
    // Hash of each code without its trailing blanks, with the row, sorted.
    std::vector<CodeEntry> codeIndex;
    std::vector<std::array<std::uint32_t, kSortColumnCount>> sortHashes;

    TitleArrays() = default;
    explicit TitleArrays(const std::vector<CatalogueRecord>& records);
};

// The titles of one catalogue picture as they were when it was built, rows
// in ascending id order: the upper-cased titles packed into one buffer with
// trigram postings in front of it, ISBN and barcode hashed for equality, and
// each title's sort hashes (see TitleArrays). The large part of a picture, built once and
// shared by the pictures that follow it (see CatalogueSnapshot).
class TitleTable {
  public:
    // With indexes false, the trigram postings and the word index are left
    // to addIndexes() (the table keeps the searched fields until then).
    explicit TitleTable(const std::vector<CatalogueRecord>& records, bool indexes = true);
    // The same from the parts of the records, as the picture on disk keeps
    // them (the searched fields kept until addIndexes()).
    TitleTable(TitleArrays arrays, SearchedColumns searched, bool indexes);
    ~TitleTable();
    // Builds the postings and the word index once, on two cores, while
    // searches may already read the table: until the postings are in place
    // a title search passes over all titles, until the word index is, a
    // search over every field passes over the searched fields.
    void addIndexes() const;
    bool hasPostings() const { return postingsReady_.load(std::memory_order_acquire); }
    // The word index of the rows; none until it is built.
    const WordIndex* words() const {
        return wordsReady_.load(std::memory_order_acquire) ? words_.get() : nullptr;
    }
    // The searched fields of the rows while the word index is not
    // built; none once it is (it holds their fields then).
    std::shared_ptr<const SearchedColumns> pendingFields() const;

    std::size_t size() const { return arrays_.ids.size(); }
    std::size_t memoryUsage() const;

    const TitleArrays& arrays() const { return arrays_; }
    const std::vector<std::int32_t>& ids() const { return arrays_.ids; }
    std::int32_t id(std::size_t row) const { return arrays_.ids[row]; }
    std::int32_t rowOf(std::int32_t id) const;  // -1 when unknown
    CatalogueRecord record(std::size_t row) const;
    const std::array<std::uint32_t, kSortColumnCount>& sortHashes(std::size_t row) const {
        return arrays_.sortHashes[row];
    }

    // The rows (ascending) whose title matches the pattern.
    std::vector<std::int32_t> titleMatches(const LikePattern& pattern) const;
    // The rows (ascending) whose ISBN or barcode equals the code.
    std::vector<std::int32_t> codeMatches(std::string_view code) const;

  private:
    void addPostings() const;
    std::string_view title(std::size_t row) const;
    std::string_view isbn(std::size_t row) const;
    std::string_view barcode(std::size_t row) const;
    // The rows whose title holds the needle and passes the check, by one
    // pass over all titles.
    template <class Check>
    std::vector<std::int32_t> scanTitles(std::string_view needle, Check check) const;

    TitleArrays arrays_;
    // Set once by addIndexes(); each read only once its flag is set.
    mutable TrigramPostings titleTrigrams_;
    mutable std::atomic<bool> postingsReady_{false};
    mutable std::unique_ptr<const WordIndex> words_;
    mutable std::atomic<bool> wordsReady_{false};
    mutable std::once_flag indexesMade_;
    mutable std::mutex pendingMutex_;
    mutable std::shared_ptr<const SearchedColumns> pending_;
};

// A hash of a code for the index: equal under the database's padded
// comparison gives equal hashes.
std::uint32_t codeHash(std::string_view code);

// Whether one title (none: NULL) matches the pattern, or its ISBN or barcode
// equals the code, as the picture's searches decide it.
bool matchesTitle(const LikePattern& pattern, const std::optional<std::string>& upperTitle);
bool matchesCode(std::string_view code, const std::optional<std::string>& isbn,
                 const std::optional<std::string>& barcode);

}  // namespace data
