/*
 * Counts terms in UTF-8 characters and turns search values into statement parameters that fit 8191
 * characters, or none.
 */
#include "pages/search_terms.h"

#include "data/like_pattern.h"

namespace pages {

namespace {

constexpr std::size_t kMostCharacters = 8191;

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

std::optional<std::string> fitting(std::string_view text) {
    if (characterCount(text) > kMostCharacters) return std::nullopt;
    return std::string(text);
}

}  // namespace

bool termTooLong(std::string_view term) {
    return characterCount(term) > kMostTermCharacters;
}

std::optional<std::string> likePatternParameter(std::string_view pattern) {
    std::string collapsed;
    for (char c : pattern)
        if (c != '%' || collapsed.empty() || collapsed.back() != '%') collapsed += c;
    return fitting(collapsed);
}

std::optional<std::string> equalityParameter(std::string_view term) {
    if (auto whole = fitting(term)) return whole;
    // Dropping the trailing blanks may still fit, and padded comparison matches alike.
    return fitting(data::trimTrailingBlanks(term));
}

db::Value parameterOrNull(const std::optional<std::string>& text) {
    if (!text) return {};
    return *text;
}

}  // namespace pages
