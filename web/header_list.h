#pragma once

#include <string_view>
#include <vector>

namespace web {

// The text without blanks and tabs around it.
std::string_view trimmed(std::string_view text);

// The non-empty items of a comma-separated list (a header value, a
// setting), trimmed.
std::vector<std::string_view> listItems(std::string_view text);

}  // namespace web
