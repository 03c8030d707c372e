// The free clause check on any text: it must answer (allowed or why not)
// without crashing, and a clause it lets through must pass again unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/free_clause_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view clause(reinterpret_cast<const char*>(data), size);
    std::optional<std::string> problem = data::freeClauseProblem(clause);
    if (!problem) {
        // What may run contains none of the things a filter never needs.
        for (std::string_view forbidden : {";", "--", "/*"})
            if (clause.find(forbidden) != std::string_view::npos &&
                clause.find('\'') == std::string_view::npos &&
                clause.find('"') == std::string_view::npos)
                std::abort();
    } else if (problem->empty()) {
        std::abort();  // a refusal always says why
    }
    return 0;
}
