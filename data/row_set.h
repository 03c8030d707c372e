#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace data {

// Ascending row numbers, kept in the smaller of two forms: the list itself
// (4 bytes a row) or a bit for every row up to the last (a byte for 8
// rows). The matches of a term found in nearly every title, kept for a sort
// of the list on screen, then cost a 32nd of their list.
class RowSet {
  public:
    // Rows in any order; each is kept once, in ascending order.
    explicit RowSet(std::vector<std::int32_t> ascending);

    std::vector<std::int32_t> rows() const;
    std::size_t size() const { return count_; }
    // Bytes held for the rows.
    std::size_t memory() const;

  private:
    std::vector<std::int32_t> list_;
    std::vector<std::uint64_t> bits_;  // used instead of list_ when smaller
    std::size_t count_ = 0;
};

}  // namespace data
