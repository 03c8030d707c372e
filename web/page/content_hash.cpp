/*
 * Hashes bytes by xoring each one into a 64-bit state and multiplying, then prints the state as 16
 * zero-padded lowercase hex digits.
 */
#include "web/page/content_hash.h"

#include <cstdint>
#include <cstdio>

namespace web {

std::string contentHash(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // 16 digits plus the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace web
