/*
 * Spawns one coroutine on an io_context, runs the context until it has no work left, and turns a
 * std::exception that ends the coroutine into its message.
 */
#include "bench/load_client/run_to_end.h"

#include <boost/asio/co_spawn.hpp>
#include <exception>

namespace bench {

std::string runToEnd(boost::asio::io_context& io, boost::asio::awaitable<void> task) {
    std::string failure;
    // The handler writes failure by reference, which holds because the handler runs inside
    // io.run(), before this function returns.
    boost::asio::co_spawn(io, std::move(task), [&failure](std::exception_ptr error) {
        if (!error) return;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    io.run();
    return failure;
}

}  // namespace bench
