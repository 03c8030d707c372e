#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Free clauses from a grammar of nested conditions and expressions over the
// catalogue's columns, each choice read from the fuzzer's bytes. Every name
// it writes is one the check allows; what it knows about the clause as it
// writes it says whether the check must let it run.
namespace fuzzgrammar {

struct GeneratedClause {
    std::string text;
    size_t terms = 0;     // names, literals, keywords, operators
    size_t maxDepth = 0;  // levels of parentheses and CASE
    // SIMILAR TO, a size argument beyond the limit or not a number, REPLACE
    // with a longer replacement, or a BLOB column inside an expression.
    bool unboundedCost = false;
};

GeneratedClause generateClause(const std::uint8_t* choices, size_t size);

}  // namespace fuzzgrammar
