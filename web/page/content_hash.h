#pragma once

#include <string>
#include <string_view>

namespace web {

// A short hash of content (64-bit FNV-1a as 16 hex digits) that addresses
// carry so that browsers may cache what they fetch until it changes.
std::string contentHash(std::string_view bytes);

}  // namespace web
