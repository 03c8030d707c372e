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

    // The rows (ascending) that can hold every piece of a LIKE pattern (its
    // parts between "%", "_" standing for one character): those that hold
    // every run of three bytes of the pieces; a run may span one "_", and
    // then stands for the runs held with any byte there (below 0xC0: a
    // character of one byte), or with a lead byte there (a character of
    // several bytes) and anything after. All rows that can match, and some
    // more. None when no such run can be formed, or when even the rarest is
    // held by more than mostRows rows: then a pass over all rows costs less.
    // textOf gives a row's text, as the constructor was given it: a few
    // candidates' texts tell which runs are worth narrowing them by.
    // Where sure is given and the only piece is "x_y" (x and y of one byte),
    // it gets a bitmap of the rows that hold x, a character of one byte and
    // y: those hold the piece.
    std::optional<std::vector<std::int32_t>> candidates(
        const std::vector<std::string_view>& pieces, std::size_t mostRows,
        const std::function<std::string_view(std::size_t)>& textOf,
        std::vector<std::uint64_t>* sure = nullptr) const;

    // The rows (ascending) that hold the first three bytes of run; none
    // when run is shorter or no text holds it.
    std::pair<const std::int32_t*, const std::int32_t*> rowsHolding(std::string_view run) const;

    std::size_t memoryUsage() const;

  private:
    using List = std::pair<const std::int32_t*, const std::int32_t*>;
    // The postings of one window of three bytes of a piece, "_" included
    // (see candidates()); with the number of rows they hold together.
    struct Window {
        std::string_view bytes;
        std::vector<List> lists;
        std::size_t total = 0;
    };
    Window window(std::string_view bytes) const;
    void mark(const List& list, std::vector<std::uint64_t>& bits) const;
    // The postings of one run of three bytes; empty when no text holds it.
    std::pair<const std::int32_t*, const std::int32_t*> postings(std::uint32_t key) const;

    std::vector<std::uint32_t> keys_;    // the runs held, as 24-bit numbers, ascending
    std::vector<std::uint32_t> starts_;  // keys_[i]'s rows: rows_[starts_[i] .. starts_[i + 1])
    std::vector<std::int32_t> rows_;
    std::size_t rowCount_ = 0;
};

}  // namespace data
