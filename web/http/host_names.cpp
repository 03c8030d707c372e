#include "web/http/host_names.h"

#include <algorithm>
#include <cctype>

#include "web/http/header_list.h"
#include "web/http/ip_address.h"

namespace web {
namespace {

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

std::string hostOf(std::string_view hostHeader) {
    std::string_view host = trimmed(hostHeader);
    if (host.starts_with('[')) {
        std::size_t close = host.find(']');
        host = close == std::string_view::npos ? std::string_view() : host.substr(1, close - 1);
    } else if (std::size_t colon = host.find(':');
               colon != std::string_view::npos &&
               host.find(':', colon + 1) == std::string_view::npos) {
        host = host.substr(0, colon);
    }
    if (host.ends_with('.')) host.remove_suffix(1);
    return lowerCase(host);
}

bool isLoopbackHost(std::string_view hostHeader) {
    std::string host = hostOf(hostHeader);
    return host == "localhost" || host.ends_with(".localhost") || isLoopbackAddress(host);
}

HostNames HostNames::parse(std::string_view list) {
    HostNames names;
    for (std::string_view item : listItems(list)) {
        std::string name = hostOf(item);
        bool bracketed = item.starts_with('[');
        if (name.empty() || name.find_first_of(" \t/") != std::string::npos ||
            (!bracketed && lowerCase(item) != name && lowerCase(item) != name + "."))
            throw WrongListItem(item, "a valid host name");
        names.names_.push_back(std::move(name));
    }
    return names;
}

bool HostNames::allows(std::string_view hostHeader) const {
    if (names_.empty() || isLoopbackHost(hostHeader)) return true;
    std::string host = hostOf(hostHeader);
    if (std::optional<IpAddress> address = parseIpAddress(host)) host = ipAddressText(*address);
    return std::any_of(names_.begin(), names_.end(), [&host](const std::string& name) {
        std::optional<IpAddress> address = parseIpAddress(name);
        return (address ? ipAddressText(*address) : name) == host;
    });
}

}  // namespace web
