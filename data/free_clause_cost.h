#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "data/free_clause_tokens.h"

// Bounds on what a free clause can cost the database. The database parses
// and evaluates a condition recursively, so a long or deep one overflows its
// stack or eats its memory; some functions build strings or temporary BLOBs
// of any size (which grow the database file, and it never shrinks); SIMILAR
// TO can take exponential time. The limits leave room for every condition a
// librarian types, the memo's own title filter line with any term that fits
// included.
namespace data::free_clause {

inline constexpr size_t kMaxCharacters = 4000;
// Levels of parentheses and CASE ... END.
inline constexpr size_t kMaxNesting = 32;
// Names, literals, keywords and operators; parentheses and commas do not
// count, a qualified name b.X counts once.
inline constexpr size_t kMaxTerms = 200;
// LPAD and RPAD lengths and the lengths of CAST's types.
inline constexpr int kMaxSizeArgument = 1000;

// Throws Refused for a clause longer than kMaxCharacters; runs before the
// clause is split into tokens.
void checkLength(std::string_view clause);

// Throws Refused for a clause that may cost more than the bounds allow:
// unbalanced or too deep nesting, too many terms, SIMILAR TO, a size argument
// that is no small literal, REPLACE that can lengthen its text, or a BLOB
// column (b.IMAGE, b.REVIEW) anywhere but as the left operand of LIKE,
// CONTAINING, STARTING WITH or IS [NOT] NULL, the predicates that read it
// without copying it.
void checkCost(const std::vector<Token>& tokens);

}  // namespace data::free_clause
