/*
 * Runs one request of a session at a time. enter marks the session busy or queues the start
 * callback, up to maxWaiting_. leave hands the next queued callback to the caller or marks the
 * session free. Both work under mutex_.
 */
#include "web/page/request_queue.h"

namespace web {

RequestQueue::Turn RequestQueue::enter(Start start) {
    std::lock_guard guard(mutex_);
    if (!serving_) {
        serving_ = true;
        return Turn::Now;
    }
    if (waiting_.size() >= maxWaiting_) return Turn::Refused;
    waiting_.push_back(std::move(start));
    return Turn::Later;
}

std::optional<RequestQueue::Start> RequestQueue::leave() {
    std::lock_guard guard(mutex_);
    if (waiting_.empty()) {
        serving_ = false;
        return std::nullopt;
    }
    Start next = std::move(waiting_.front());
    waiting_.pop_front();
    return next;
}

}  // namespace web
