#pragma once

#include <string>
#include <string_view>

namespace common {

// Upper case one UTF-16 code unit for one: each unit gets its simple Unicode
// upper-case mapping, so the length in code units never changes ("ä" becomes
// "Ä", "ß" stays "ß", surrogate halves stay as they are). The title filter
// and the reader login compare texts in this form.
std::string upperCase(std::string_view utf8);

}  // namespace common
