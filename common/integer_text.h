#pragma once

#include <cstdint>
#include <string_view>

namespace common {

// Converts a text to a 32-bit integer: leading blanks are skipped, then an
// optional sign, then decimal digits or a hexadecimal number written with "$"
// or "0x"/"0X" ("$CCDC" is 52444). Anything else, an empty text, trailing
// characters and values outside the 32-bit range throw common::ConvertError
// "'<text>' ist kein gültiger Integerwert".
std::int32_t parseInteger(std::string_view text);

}  // namespace common
