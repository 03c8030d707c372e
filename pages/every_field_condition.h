#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pages {

// The search over every field as a condition of the result list statement,
// for the database to answer while the catalogue index cannot: each word
// must occur (CONTAINING: anywhere, case ignored) in the title, a subtitle,
// the author's names, the keywords, the subject, the ISBN or the barcode.
// Unlike the index the database does not fold umlauts and ß.

// The columns a word may occur in.
inline constexpr std::size_t kEveryFieldColumns = 9;
// The words the database compares at most; further words of a term (a term
// of so many words finds next to nothing) are left to these.
inline constexpr std::size_t kMostDatabaseWords = 64;

// One line per word ("WHERE (…)", then "  AND (…)"), each word bound as
// kEveryFieldColumns parameters; no line for no words (every title).
std::vector<std::string> everyFieldLines(std::size_t words);

// The same condition in one line with the words written as literals, for
// the memo; empty for no words.
std::string everyFieldLiteralLine(const std::vector<std::string>& words);

}  // namespace pages
