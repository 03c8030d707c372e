#pragma once

#include <cstdint>
#include <vector>

namespace data {

// Keeps of rows (ascending) those also in the ascending list [begin, end),
// found by steps that double, then a binary search, from the last place
// found: a short list against a long one costs little.
void keepRowsIn(std::vector<std::int32_t>& rows, const std::int32_t* begin,
                const std::int32_t* end);

// The row of an id among ascending ids: a table where the ids are dense
// enough (up to four slots a row), else a binary search. The ids must
// outlive it.
class RowsById {
  public:
    explicit RowsById(const std::vector<std::int32_t>& ids);
    std::int32_t operator()(std::int32_t id) const;  // -1 when unknown

  private:
    const std::vector<std::int32_t>& ids_;
    std::vector<std::int32_t> table_;
};

}  // namespace data
