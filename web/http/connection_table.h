#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace web {

// The open connections of the listeners by client address, so that one
// client cannot hold them all. A connection is idle while it waits for a
// request or still receives one (also right after it was accepted); one
// whose request was read whole is busy until its answer is written. Making
// room closes idle connections, the longest idle first: those of the same
// client when it holds its maximum, any client's when all connections are
// taken. When no idle connection can go, the new one is refused.
class ConnectionTable {
  public:
    using Clock = std::chrono::steady_clock;
    using Id = std::uint64_t;
    // Closes a connection from outside; called on any thread, without the
    // table's lock, at most once per connection.
    using Close = std::function<void()>;

    // perClient applies to every address for which unlimited() is false
    // (trusted proxies speak for many visitors); IPv6 addresses count by
    // their /64 network.
    ConnectionTable(std::size_t maxTotal, std::size_t perClient,
                    std::function<bool(std::string_view address)> unlimited = {});

    // Takes a new connection of address in as idle; returns 0 when it must
    // be refused. Closes the idle connections it makes room with.
    Id admit(std::string_view address, Close close, Clock::time_point now = Clock::now());
    // The request was read whole; the connection cannot be closed for room.
    void busy(Id id);
    // The connection waits for (or receives) its next request.
    void idle(Id id, Clock::time_point now = Clock::now());
    // Closes the longest idle connection of anyone (the process is out of
    // descriptors); false when none is idle.
    bool closeLongestIdle();
    // The connection has ended (no-op for one already closed for room).
    void remove(Id id);

    std::size_t size() const;
    std::size_t countOf(std::string_view address) const;

  private:
    using IdleOrder = std::set<std::pair<Clock::time_point, Id>>;
    struct Entry {
        std::string client;
        Close close;
        bool idle = true;
        Clock::time_point idleSince;
    };
    struct Client {
        std::size_t count = 0;
        IdleOrder idle;
    };

    // Takes the longest idle entry of order out of the table; returns its close.
    Close evictOldest(const IdleOrder& order);
    void erase(std::map<Id, Entry>::iterator entry);
    std::string clientOf(std::string_view address) const;

    std::size_t maxTotal_;
    std::size_t perClient_;
    std::function<bool(std::string_view)> unlimited_;
    mutable std::mutex mutex_;
    std::map<Id, Entry> entries_;
    std::map<std::string, Client, std::less<>> clients_;
    IdleOrder idle_;
    Id nextId_ = 1;
};

}  // namespace web
