#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace web {

// The host part of a Host header, lower case, without port, brackets or a
// trailing dot: "Opac.Example.:8080" gives "opac.example", "[::1]:80" "::1".
std::string hostOf(std::string_view hostHeader);

// True for a Host naming the machine itself: "localhost", a name under
// ".localhost", or a loopback address. A page served under any other name
// may be someone else's page whose name merely resolves to this machine
// (DNS rebinding), even when its request comes from loopback.
bool isLoopbackHost(std::string_view hostHeader);

// True for a Host header of the plain form a public name has: a host name
// (letters, digits, "-" and "." between labels, no trailing dot), an IPv4
// address or an IPv6 address in brackets, with an optional port from 1 to
// 65535.
bool isPlainHost(std::string_view hostHeader);

// The host names the server answers to ([Network] HostNames). Names under
// which a page could be served to a browser by someone else are refused
// (421), so that a rebound name reaches no session.
class HostNames {
  public:
    HostNames() = default;

    // A comma-separated list of names or addresses; blanks around entries
    // are ignored, an empty list allows any name. Throws
    // common::ConvertError naming an entry with a blank, a slash, a port or
    // a trailing dot.
    static HostNames parse(std::string_view list);

    bool empty() const { return names_.empty(); }
    // With names given, only a Host of plain form (isPlainHost) that names
    // one of them, or a loopback name, which is the machine itself. Nothing
    // derives an address for others from the Host.
    bool allows(std::string_view hostHeader) const;

  private:
    std::vector<std::string> names_;
};

}  // namespace web
