#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace web {

// The requests of one session take turns: while one is served, the next
// ones wait here without holding a thread, a few at most, and each is
// started when the one before it has finished.
class RequestQueue {
  public:
    using Start = std::function<void()>;
    enum class Turn {
        Now,      // the session was free: the caller starts the request itself
        Later,    // queued: started by leave() once the ones before it are done
        Refused,  // the queue is full
    };

    explicit RequestQueue(std::size_t maxWaiting) : maxWaiting_(maxWaiting) {}

    // Takes a turn for a request; start is kept only for Later.
    Turn enter(Start start);
    // The request being served has finished: the next waiting one, which
    // the caller starts now, or none (the session is free again).
    std::optional<Start> leave();

  private:
    const std::size_t maxWaiting_;
    std::mutex mutex_;
    bool serving_ = false;
    std::deque<Start> waiting_;
};

}  // namespace web
