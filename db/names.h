#pragma once

#include <string>
#include <string_view>

namespace db {

// Column and parameter names compare without regard to (ASCII) case, as
// Firebird's unquoted identifiers do.
bool sameName(std::string_view a, std::string_view b);
std::string upperName(std::string_view name);

}  // namespace db
