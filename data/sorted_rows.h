#pragma once

#include <cstdint>
#include <vector>

namespace data {

// Keeps of rows (ascending) those also in the ascending list [begin, end),
// found by steps that double, then a binary search, from the last place
// found: a short list against a long one costs little.
void keepRowsIn(std::vector<std::int32_t>& rows, const std::int32_t* begin,
                const std::int32_t* end);

}  // namespace data
