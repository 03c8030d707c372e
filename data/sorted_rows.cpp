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
        from = std::lower_bound(from, std::min(from + step + 1, end), row);
        if (from == end) break;
        if (*from == row) rows[kept++] = row;
    }
    rows.resize(kept);
}

}  // namespace data
