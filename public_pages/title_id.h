#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace public_pages {

// The permanent address of a title, /titel/<ID>, that a visitor can
// bookmark or share: it opens the title's details page over the catalogue
// page of the visitor's session (see pages/title_address.h). Visitors
// without a session and links from other sites get the public title page
// instead (see public_addresses.h).
inline constexpr std::string_view kTitleAddressPrefix = "/titel/";

// The ID of the address after the prefix: a positive 32-bit number in
// decimal digits; none for anything else.
std::optional<std::int32_t> titleIdOf(std::string_view rest);

}  // namespace public_pages
