#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace web {

// An IPv4 or IPv6 address in one form: IPv4 as v4-mapped IPv6, so that
// "192.0.2.7" and "::ffff:192.0.2.7" compare equal.
using IpAddress = std::array<unsigned char, 16>;

std::optional<IpAddress> parseIpAddress(std::string_view text);
bool isV4Mapped(const IpAddress& address);
// 127.0.0.0/8 and ::1.
bool isLoopback(const IpAddress& address);
// The same for an address as text; false for what is no address.
bool isLoopbackAddress(std::string_view address);
// The usual text: dotted for IPv4, RFC 5952 for IPv6.
std::string ipAddressText(const IpAddress& address);

}  // namespace web
