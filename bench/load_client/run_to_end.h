#pragma once

// Boost 1.74's awaitable.hpp uses std::exchange without including it.
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <string>

namespace bench {

// Runs task on io until io has no more work; returns the message of the
// exception that ended the task, or an empty text.
std::string runToEnd(boost::asio::io_context& io, boost::asio::awaitable<void> task);

}  // namespace bench
