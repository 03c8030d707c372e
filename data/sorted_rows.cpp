/*
 * Two look-ups over ascending id lists: an in-place intersection of a short list with a long one,
 * and an id-to-position map by table or binary search.
 */
#include "data/sorted_rows.h"

#include <algorithm>

namespace data {

void keepRowsIn(std::vector<std::int32_t>& rows, const std::int32_t* begin,
                const std::int32_t* end) {
    std::size_t kept = 0;
    const std::int32_t* from = begin;
    for (std::int32_t row : rows) {
        std::size_t step = 1;
        while (from + step < end && from[step] < row) step *= 2;
        // Rows ascend, so the search resumes at from, and step doubles while from[step] < row. If
        // row is first reached at from[6], step goes 1, 2, 4, 8 and lower_bound covers from[0..8].
        from = std::lower_bound(from, std::min(from + step + 1, end), row);
        // Once the list is used up, no later and larger row can be in it.
        if (from == end) break;
        if (*from == row) rows[kept++] = row;
    }
    rows.resize(kept);
}

RowsById::RowsById(const std::vector<std::int32_t>& ids) : ids_(ids) {
    const std::size_t n = ids.size();
    // A table is built only for non-negative ids whose largest is below 4 * n: ids {2, 5, 11} get
    // 12 slots, while {2, 5, 12} fall back to binary search.
    if (n == 0 || ids.front() < 0 || static_cast<std::size_t>(ids.back()) >= 4 * n) return;
    table_.assign(static_cast<std::size_t>(ids.back()) + 1, -1);
    for (std::size_t row = 0; row < n; ++row)
        table_[static_cast<std::size_t>(ids[row])] = static_cast<std::int32_t>(row);
}

std::int32_t RowsById::operator()(std::int32_t id) const {
    if (!table_.empty())
        return id >= 0 && static_cast<std::size_t>(id) < table_.size()
                   ? table_[static_cast<std::size_t>(id)]
                   : -1;
    auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
    return it != ids_.end() && *it == id ? static_cast<std::int32_t>(it - ids_.begin()) : -1;
}

}  // namespace data
