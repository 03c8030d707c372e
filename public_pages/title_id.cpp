/*
 * Parses the ID part of a title address, accepting only plain decimal digits with a value from 1
 * to the int32 maximum.
 */
#include "public_pages/title_id.h"

#include <charconv>

namespace public_pages {

std::optional<std::int32_t> titleIdOf(std::string_view rest) {
    // Checking for digits first refuses a sign, which from_chars would accept.
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::int32_t id = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), id);
    if (error != std::errc() || end != rest.data() + rest.size() || id <= 0) return std::nullopt;
    return id;
}

}  // namespace public_pages
