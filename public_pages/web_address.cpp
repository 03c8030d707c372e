/*
 * Decides whether a title's web link text may become a clickable address. It trims blanks, matches
 * the scheme without regard to case and checks the rest with plainAddress.
 */
#include "public_pages/web_address.h"

#include <strings.h>

namespace public_pages {
namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Nothing a browser would read as the end of the address or hide from the
// visitor; the host must not be empty.
bool plainAddress(std::string_view address, std::size_t hostStart) {
    // Any space, control byte or DEL anywhere refuses the address. Bytes above 0x7f are allowed.
    for (unsigned char c : address)
        if (c <= ' ' || c == 0x7f) return false;
    std::size_t hostEnd = address.find_first_of("/?#", hostStart);
    return (hostEnd == std::string_view::npos ? address.size() : hostEnd) > hostStart;
}

}  // namespace

std::optional<std::string> browserAddressOf(std::string_view text) {
    std::string_view address = trimmed(text);
    for (std::string_view scheme : {"http://", "https://"})
        if (startsWithNoCase(address, scheme))
            return plainAddress(address, scheme.size()) ? std::optional<std::string>(address)
                                                        : std::nullopt;
    if (startsWithNoCase(address, "www.") && plainAddress(address, 0))
        return "https://" + std::string(address);
    return std::nullopt;
}

}  // namespace public_pages
