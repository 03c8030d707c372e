#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The free clause split into SQL tokens as Firebird reads them, for the
// checks of data/free_clause_check.cpp and data/free_clause_cost.cpp.
namespace data::free_clause {

// Every refusal starts so.
inline const std::string kPrefix = "Die freie Bedingung ";

enum class Kind { Name, QuotedName, String, Number, Symbol };

struct Token {
    Kind kind;
    std::string text;  // as typed
    std::string name;  // names: upper case, or exact when quoted; strings: the content
};

// A clause that may not run, with the German message for the visitor.
class Refused {
  public:
    explicit Refused(std::string message) : message(std::move(message)) {}
    std::string message;
};

// Throws Refused for a character Firebird would read as something the
// checks cannot see through: comments, parameters, other quotes.
std::vector<Token> tokenize(std::string_view clause);

// Characters of UTF-8 text (bytes that do not continue a character).
size_t characterCount(std::string_view text);

}  // namespace data::free_clause
