#pragma once

#include <string>
#include <string_view>

namespace bench {

// The data of a gzip stream; throws std::runtime_error when it is damaged.
std::string gunzip(std::string_view compressed);

}  // namespace bench
