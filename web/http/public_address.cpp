/*
 * Normalises a configured public address to a lower-case origin, or gives nothing unless it is
 * http or https followed by a plain host.
 */
#include "web/http/public_address.h"

#include <algorithm>
#include <cctype>

#include "web/http/header_list.h"
#include "web/http/host_names.h"

namespace web {

std::optional<std::string> publicOrigin(std::string_view text) {
    std::string origin(trimmed(text));
    std::transform(origin.begin(), origin.end(), origin.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (origin.ends_with('/')) origin.pop_back();
    std::size_t hostStart = origin.starts_with("https://")  ? 8
                            : origin.starts_with("http://") ? 7
                                                            : std::string::npos;
    if (hostStart == std::string::npos || !isPlainHost(std::string_view(origin).substr(hostStart)))
        return std::nullopt;
    return origin;
}

}  // namespace web
