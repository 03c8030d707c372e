#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace data {

// The result list's columns a visitor can sort by, in the grid's order.
enum class SortColumn { Title, Barcode, InventoryNo, RLabel, DateOut, AuthorName, ReservedUntil };
constexpr std::size_t kSortColumnCount = 7;

// The sort column a session's sort field names ("b.title", "TITLE",
// "Barcode", "AUTHORNAME", ...), without regard to case; none for another.
std::optional<SortColumn> sortColumnNamed(std::string_view sortField);

// The expression over books b (and Authors a) that the result list sorts
// by for this column: the same value the ORDER BY of the result list
// statement sees. Other aliases for books and Authors can be given.
std::string sortExpression(SortColumn column, std::string_view books = "b",
                           std::string_view authors = "a");

// A table's column that a sort column's value is made of.
struct SourceColumn {
    std::string_view table;
    std::string_view field;
};
// The columns (one, or last and first name of the author) whose values make
// the sort column's value.
std::vector<SourceColumn> sortSources(SortColumn column);

}  // namespace data
