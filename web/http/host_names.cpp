/*
 * Reads Host headers and the configured host list. hostOf reduces a header to a bare lower-case
 * host, and isPlainHost checks the strict public form. HostNames::allows combines both with
 * loopback detection and compares addresses by their canonical text.
 */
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

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Labels are split at dots. An empty label from a leading, trailing or doubled dot fails, so
// "opac.example." is not plain.
bool isHostName(std::string_view name) {
    if (name.empty() || name.size() > 253) return false;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = name.find('.', start);
        std::string_view label = name.substr(start, dot - start);
        if (label.empty() || label.size() > 63 ||
            !std::all_of(label.begin(), label.end(), isNameCharacter))
            return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

// At most five digits keeps stoi from overflowing; the range check then rejects 0 and values such
// as 70000.
bool isPort(std::string_view digits) {
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    int port = std::stoi(std::string(digits));
    return port >= 1 && port <= 65535;
}

}  // namespace

bool isPlainHost(std::string_view hostHeader) {
    std::string_view host = hostHeader;
    std::string_view rest;
    if (host.starts_with('[')) {
        std::size_t close = host.find(']');
        if (close == std::string_view::npos) return false;
        std::optional<IpAddress> address = parseIpAddress(host.substr(1, close - 1));
        if (!address || host.substr(1, close - 1).find(':') == std::string_view::npos) return false;
        rest = host.substr(close + 1);
    } else {
        std::size_t colon = host.find(':');
        // An IPv4 address passes here too, since digits and dots are name characters.
        if (!isHostName(host.substr(0, colon))) return false;
        if (colon != std::string_view::npos) rest = host.substr(colon);
    }
    return rest.empty() || (rest.front() == ':' && isPort(rest.substr(1)));
}

// Without brackets, a colon counts as the port separator only when it is the only colon, so "::1"
// keeps all its colons. Example: "Opac.Example.:8080" becomes "Opac.Example.", then
// "opac.example".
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
        // For an unbracketed item, a port or a trailing dot makes the lower-cased item differ from
        // its hostOf form and be refused. Case alone does not.
        if (name.empty() || name.find_first_of(" \t/") != std::string::npos ||
            (!bracketed && lowerCase(item) != name))
            throw WrongListItem(item, "a valid host name");
        names.names_.push_back(std::move(name));
    }
    return names;
}

bool HostNames::allows(std::string_view hostHeader) const {
    if (names_.empty()) return true;
    if (!isPlainHost(trimmed(hostHeader))) return false;
    if (isLoopbackHost(hostHeader)) return true;
    std::string host = hostOf(hostHeader);
    if (std::optional<IpAddress> address = parseIpAddress(host)) host = ipAddressText(*address);
    return std::any_of(names_.begin(), names_.end(), [&host](const std::string& name) {
        std::optional<IpAddress> address = parseIpAddress(name);
        return (address ? ipAddressText(*address) : name) == host;
    });
}

}  // namespace web
