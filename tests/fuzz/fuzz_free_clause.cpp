// The free clause check on any text: it must answer (allowed or why not)
// without crashing. An input that starts with a zero byte is read as the
// choices of a grammar of nested conditions and expressions instead
// (tests/fuzz/free_clause_grammar.h): the check must refuse exactly the
// clauses beyond its bounds and let the others run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "data/free_clause_check.h"
#include "data/free_clause_cost.h"
#include "data/free_clause_tokens.h"
#include "tests/fuzz/free_clause_grammar.h"

namespace {

using data::free_clause::characterCount;

void checkText(std::string_view clause) {
    std::optional<std::string> problem = data::freeClauseProblem(clause);
    if (!problem) {
        if (characterCount(clause) > data::free_clause::kMaxCharacters) std::abort();
        // What may run contains none of the things a filter never needs.
        for (std::string_view forbidden : {";", "--", "/*"})
            if (clause.find(forbidden) != std::string_view::npos &&
                clause.find('\'') == std::string_view::npos &&
                clause.find('"') == std::string_view::npos)
                std::abort();
    } else if (problem->empty()) {
        std::abort();  // a refusal always says why
    }
}

void checkGenerated(const std::uint8_t* choices, std::size_t size) {
    using namespace data::free_clause;
    fuzzgrammar::GeneratedClause clause = fuzzgrammar::generateClause(choices, size);
    bool beyondBounds = clause.unboundedCost || clause.maxDepth > kMaxNesting ||
                        clause.terms > kMaxTerms || characterCount(clause.text) > kMaxCharacters;
    std::optional<std::string> problem = data::freeClauseProblem(clause.text);
    if (problem.has_value() != beyondBounds) {
        std::fprintf(stderr, "%s\n%s (depth %zu, %zu terms)\n", clause.text.c_str(),
                     problem ? problem->c_str() : "allowed", clause.maxDepth, clause.terms);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] == 0) {
        checkGenerated(data + 1, size - 1);
    } else {
        checkText(std::string_view(reinterpret_cast<const char*>(data), size));
    }
    return 0;
}
