/*
 * Sorts and deduplicates row numbers once, then stores them either as the list itself or as a
 * bitmap with one bit per row up to the largest, whichever takes fewer bytes. rows() rebuilds the
 * ascending list from whichever form is held.
 */
#include "data/row_set.h"

#include <algorithm>
#include <bit>

namespace data {

RowSet::RowSet(std::vector<std::int32_t> ascending) {
    // A set: rows that came unordered or twice are put in order once.
    if (!std::is_sorted(ascending.begin(), ascending.end()))
        std::sort(ascending.begin(), ascending.end());
    ascending.erase(std::unique(ascending.begin(), ascending.end()), ascending.end());
    count_ = ascending.size();
    // Negative rows have no bit position, so they keep the list form.
    if (ascending.empty() || ascending.front() < 0) {
        list_ = std::move(ascending);
        return;
    }
    const auto universe = static_cast<std::size_t>(ascending.back()) + 1;
    const std::size_t words = (universe + 63) / 64;
    // Rows 0..999, all present: 16 words take 128 bytes against 4000 for the list, so bits are
    // used. Only 10 rows up to 999 need 40 bytes as a list against 128, so the list is kept.
    if (words * sizeof(std::uint64_t) >= count_ * sizeof(std::int32_t)) {
        list_ = std::move(ascending);
        list_.shrink_to_fit();
        return;
    }
    bits_.assign(words, 0);
    for (std::int32_t row : ascending) {
        auto r = static_cast<std::size_t>(row);
        bits_[r / 64] |= std::uint64_t{1} << (r % 64);
    }
}

std::vector<std::int32_t> RowSet::rows() const {
    if (bits_.empty()) return list_;
    std::vector<std::int32_t> rows;
    rows.reserve(count_);
    for (std::size_t w = 0; w < bits_.size(); ++w) {
        // word &= word - 1 clears the lowest set bit, and countr_zero gives its position, so rows
        // come out ascending.
        for (std::uint64_t word = bits_[w]; word != 0; word &= word - 1)
            rows.push_back(static_cast<std::int32_t>(w * 64 + std::countr_zero(word)));
    }
    return rows;
}

std::size_t RowSet::memory() const {
    return list_.capacity() * sizeof(std::int32_t) + bits_.capacity() * sizeof(std::uint64_t);
}

}  // namespace data
