#pragma once

#include <string>
#include <string_view>

namespace web {

// gzip (RFC 1952) of data, at zlib's default level.
std::string gzipCompress(std::string_view data);

// True when an Accept-Encoding header accepts gzip (and does not refuse it
// with q=0).
bool acceptsGzip(std::string_view acceptEncoding);

}  // namespace web
