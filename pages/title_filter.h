#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pages {

// The title filter line that the memo shows after every answer:
// "WHERE Upper(b.Title) LIKE '%" + the upper-cased term + "%'". An
// apostrophe of the term is doubled, so that the line stays a valid
// condition when the visitor runs it as a free clause.
std::string titleFilterLine(std::string_view upperTerm);

// The upper-cased term of a clause that is exactly a title filter line;
// none for any other clause.
std::optional<std::string> titleFilterTerm(std::string_view clause);

}  // namespace pages
