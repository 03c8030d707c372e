#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace data {

// The values of one sort column of every title, gathered as the titles are
// read, and put into the order the database's ORDER BY gives them: NULL
// first, then ascending, ties by id. Texts compare as Firebird compares
// them in UTF8 under its default collation: byte for byte (which is the
// order of the code points), the shorter one taken as padded with blanks.
// Numbers (integers, dates, times) compare as numbers. The catalogue index
// orders a column here only where its values are of these kinds; any other
// order it reads from the database.
class SortValues {
  public:
    enum class Kind { Text, Number };
    explicit SortValues(Kind kind) : kind_(kind) {}

    void addNull(std::int32_t id);
    void addText(std::int32_t id, std::string_view text);
    void addNumber(std::int32_t id, std::int64_t number);
    Kind kind() const { return kind_; }

    // The ids in the column's ascending order.
    std::vector<std::int32_t> orderedIds() const;

  private:
    std::vector<std::int32_t> textOrder() const;
    std::vector<std::int32_t> numberOrder() const;

    Kind kind_;
    std::vector<std::int32_t> nullIds_;
    std::vector<std::int32_t> ids_;      // of the non-NULL values, as added
    std::vector<std::int64_t> numbers_;  // Number: the value of ids_[i]
    std::string texts_;                  // Text: the values one after another
    std::vector<std::uint32_t> starts_;  // where value i begins; one more at the end
};

// Firebird's comparison of two texts of a binary collation: -1, 0 or 1.
int comparePadded(std::string_view a, std::string_view b);

}  // namespace data
