/*
 * Converts addresses between text and a 16-byte form that holds IPv4 as v4-mapped IPv6, so both
 * families compare and print through one type.
 */
#include "web/http/ip_address.h"

#include <arpa/inet.h>

#include <cstring>

namespace web {
namespace {

constexpr unsigned char kV4MappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

}  // namespace

std::optional<IpAddress> parseIpAddress(std::string_view text) {
    // Text longer than INET6_ADDRSTRLEN cannot be an address. The copy supplies the terminator
    // that inet_pton needs.
    if (text.empty() || text.size() > INET6_ADDRSTRLEN) return std::nullopt;
    std::string terminated(text);
    IpAddress address{};
    unsigned char v4[4];
    if (inet_pton(AF_INET, terminated.c_str(), v4) == 1) {
        std::memcpy(address.data(), kV4MappedPrefix, 12);
        std::memcpy(address.data() + 12, v4, 4);
        return address;
    }
    if (inet_pton(AF_INET6, terminated.c_str(), address.data()) == 1) return address;
    return std::nullopt;
}

bool isV4Mapped(const IpAddress& address) {
    return std::memcmp(address.data(), kV4MappedPrefix, 12) == 0;
}

bool isLoopback(const IpAddress& address) {
    static const IpAddress v6Loopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return address == v6Loopback || (isV4Mapped(address) && address[12] == 127);
}

bool isLoopbackAddress(std::string_view address) {
    std::optional<IpAddress> parsed = parseIpAddress(address);
    return parsed && isLoopback(*parsed);
}

std::string ipAddressText(const IpAddress& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (isV4Mapped(address))
        inet_ntop(AF_INET, address.data() + 12, text, sizeof text);
    else
        inet_ntop(AF_INET6, address.data(), text, sizeof text);
    return text;
}

}  // namespace web
