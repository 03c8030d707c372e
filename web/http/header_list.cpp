/*
 * Trims blanks and tabs and splits comma-separated lists into views of the caller's text, which
 * must outlive them.
 */
#include "web/http/header_list.h"

namespace web {

std::string_view trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Empty items are dropped, so "a,,b," gives "a" and "b", and a blank text gives an empty list.
std::vector<std::string_view> listItems(std::string_view text) {
    std::vector<std::string_view> items;
    while (true) {
        std::size_t comma = text.find(',');
        std::string_view item = trimmed(text.substr(0, comma));
        if (!item.empty()) items.push_back(item);
        if (comma == std::string_view::npos) return items;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace web
