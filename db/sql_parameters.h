#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace db {

// A statement text with its placeholders found: every ":Name" outside
// quotes and comments becomes "?", which is all Firebird understands, and
// every "?" stays one.
struct ParameterizedSql {
    std::string text;
    // The name behind each "?" of text, in order; empty for a plain "?".
    std::vector<std::string> placeholders;
};

ParameterizedSql parseParameters(std::string_view sql);

}  // namespace db
