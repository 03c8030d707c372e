#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The columns that the pages declare for their results: a statement that
// does not deliver every one of them cannot be opened.
namespace data {

// The 61 columns of books that both pages declare, in the catalogue page's
// order (the generated demo catalogue fills its books by this list too).
std::span<const std::string_view> bookColumns();

// The catalogue page's result list: 63 columns of books, then AUTHORNAME,
// READERNAME and MEDIATYPENAME.
std::span<const std::string_view> resultListColumns();

// The details page: the columns of books it declares (without IMG_URL and
// BOOKAPI, with HYPERLINK), then the four computed names.
std::span<const std::string_view> detailsColumns();

std::vector<std::string> columnNames(std::span<const std::string_view> columns);

}  // namespace data
