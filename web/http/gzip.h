#pragma once

#include <string>
#include <string_view>

namespace web {

// The zlib level pages are compressed at. Level 3 packs a result list page
// of 15 kB about 9% larger than level 6 in about half the CPU time (levels
// 1 to 3 take about the same time); bench/lib/nginx_server.mjs uses it too.
constexpr int kGzipLevel = 3;

// gzip (RFC 1952) of data, at kGzipLevel.
std::string gzipCompress(std::string_view data);

// True when an Accept-Encoding header accepts gzip (and does not refuse it
// with q=0).
bool acceptsGzip(std::string_view acceptEncoding);

}  // namespace web
