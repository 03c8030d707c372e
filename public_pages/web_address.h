#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace public_pages {

// The address a title's web link opens in the visitor's browser: the text
// itself when it is an http or https address, "https://" in front of a text
// that begins with "www."; none for any other text, which is then shown
// but cannot be clicked. Blanks around the text are ignored; an address
// with blanks or control characters inside is none.
std::optional<std::string> browserAddressOf(std::string_view text);

}  // namespace public_pages
