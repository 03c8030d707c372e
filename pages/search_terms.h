#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/value.h"

namespace pages {

// A title search's values as statement parameters, which carry at most 8191
// characters. Each gives the value that selects what the full text would
// select, or none when nothing can match (no column holds so much text).

// The LIKE pattern with every run of "%" written as one.
std::optional<std::string> likePatternParameter(std::string_view pattern);
// The term for an equality, without trailing blanks when it must shed them
// (Firebird compares texts as if padded with blanks).
std::optional<std::string> equalityParameter(std::string_view term);

db::Value parameterOrNull(const std::optional<std::string>& text);

}  // namespace pages
