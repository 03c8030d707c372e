#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace data {

// For every run of three bytes, the rows of the texts that hold it, in
// ascending order: the index in front of a substring or LIKE search, which
// then looks only at the rows that hold every run of three bytes of the
// pattern's literal parts and checks each of them against the pattern.
//
// It works on bytes, so it serves any text in the form its search compares:
// the title search keeps the titles upper-cased by the database; a search
// over every field that folds umlauts and case can build postings of its
// own over its folded words with the same class and the same look-up.
class TrigramPostings {
  public:
    TrigramPostings() = default;
    // The texts of rows 0 .. rows-1, handed out one at a time by text.
    TrigramPostings(std::size_t rows, const std::function<std::string_view(std::size_t)>& text);

    // The rows (ascending) that hold every run of three bytes of every
    // literal run: all rows that can hold all of them, and some more. None
    // when no run is three bytes long, or when even the rarest of them is
    // held by more than mostRows rows: then a pass over all rows costs less.
    std::optional<std::vector<std::int32_t>> candidates(
        const std::vector<std::string_view>& literalRuns, std::size_t mostRows) const;

    // The rows (ascending) that hold the first three bytes of run; none
    // when run is shorter or no text holds it.
    std::pair<const std::int32_t*, const std::int32_t*> rowsHolding(std::string_view run) const;

    std::size_t memoryUsage() const;

  private:
    // The postings of one run of three bytes; empty when no text holds it.
    std::pair<const std::int32_t*, const std::int32_t*> postings(std::uint32_t key) const;

    std::vector<std::uint32_t> keys_;    // the runs held, as 24-bit numbers, ascending
    std::vector<std::uint32_t> starts_;  // keys_[i]'s rows: rows_[starts_[i] .. starts_[i + 1])
    std::vector<std::int32_t> rows_;
};

}  // namespace data
