#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "db/value.h"

namespace pages {

// The longest search term taken, in characters, as for the free clause; a
// longer one is refused with kTermTooLong before the session keeps it.
inline constexpr std::size_t kMostTermCharacters = 4000;
inline constexpr const char* kTermTooLong =
    "Der Suchbegriff ist zu lang (h\u00f6chstens 4000 Zeichen).";
// Whether the term has more than kMostTermCharacters characters (UTF-8).
bool termTooLong(std::string_view term);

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
