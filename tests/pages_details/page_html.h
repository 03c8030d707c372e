#pragma once

#include <string>

namespace pagetest {

// The opening tag of the element with this id; empty when there is none.
inline std::string elementTag(const std::string& html, const std::string& id) {
    std::size_t at = html.find(" id=\"" + id + "\"");
    if (at == std::string::npos) return {};
    std::size_t start = html.rfind('<', at);
    return html.substr(start, html.find('>', at) - start + 1);
}

// The text of the element with this id up to its first child or end tag,
// as it stands in the page (escaped).
inline std::string elementText(const std::string& html, const std::string& id) {
    std::size_t at = html.find(" id=\"" + id + "\"");
    if (at == std::string::npos) return "<missing>";
    std::size_t start = html.find('>', at) + 1;
    return html.substr(start, html.find('<', start) - start);
}

}  // namespace pagetest
