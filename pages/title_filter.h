#pragma once

#include <string>
#include <string_view>

namespace pages {

// The title filter line that the memo shows after every answer:
// "WHERE Upper(b.Title) LIKE '%" + the upper-cased term + "%'". An
// apostrophe of the term is doubled, so that the line stays a valid
// condition when the visitor runs it as a free clause.
std::string titleFilterLine(std::string_view upperTerm);

}  // namespace pages
