#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace web {

// The address the catalogue is public under ([Network] PublicAddress), the
// only source of the absolute addresses in what others keep and pass on
// (title pages, sitemaps, robots.txt, the OpenSearch description): a
// request's Host is the visitor's to choose. The text is "http://" or
// "https://" with a plain host (see isPlainHost) and an optional "/"; the
// origin comes back with scheme and host in lower case and without the
// slash ("https://katalog.example:8443"). Nothing for any other text: a
// path, a query, user data.
std::optional<std::string> publicOrigin(std::string_view text);

}  // namespace web
