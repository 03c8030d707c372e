#pragma once

#include <string>
#include <string_view>

namespace common {

// Password digest of the readers table: the text as UTF-16 code units, each
// unit below 128 taken as its byte and every other unit as '?', hashed with
// MD5 and written as 32 lower-case hexadecimal digits. Stored passwords were
// made this way, so a character outside 7-bit ASCII counts as '?' (one
// outside the Basic Multilingual Plane as two).
std::string MD5Hex(std::string_view utf8);

}  // namespace common
