#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace web {

class Session;

// A new session id: 128 random bits from OpenSSL as 32 hex digits.
std::string newSessionId();

// All live sessions by id. Each request pushes its session's expiry
// forward; the sweep frees the sessions whose time ran out.
class SessionRegistry {
  public:
    using Clock = std::chrono::steady_clock;

    // A session that never came back with its cookie after its first
    // request (a client that keeps no cookies, a bot) expires after
    // firstRequestTimeout instead (zero: the same as timeout).
    SessionRegistry(std::chrono::seconds timeout, std::size_t maxSessions,
                    std::chrono::seconds firstRequestTimeout = std::chrono::seconds::zero());
    ~SessionRegistry();

    // A new, empty session; null when the registry is full.
    std::shared_ptr<Session> create(Clock::time_point now);
    // The live session with this id, its expiry pushed forward; null when
    // there is none. From then on the session counts as come back.
    std::shared_ptr<Session> find(std::string_view id, Clock::time_point now);
    void touch(Session& session, Clock::time_point now);
    // Gives a live session a new id and returns it; the old id finds it no
    // more. The caller holds the session.
    std::string renewId(Session& session);
    // Takes a session out and frees it.
    void end(const std::shared_ptr<Session>& session);

    // Collects the expired sessions under the registry lock, then frees
    // each one (user session first, then its pages). A session whose
    // request is still under way (a long statement) is not waited for: that
    // request ends it as it finishes. Returns how many were taken out.
    std::size_t sweep(Clock::time_point now);
    // Frees every session (at server stop).
    std::size_t endAll();

    std::size_t size() const;
    std::chrono::seconds timeout() const { return timeout_; }
    std::chrono::seconds firstRequestTimeout() const { return firstRequestTimeout_; }

    // Told of every session that ends, after it was freed.
    void onSessionEnded(std::function<void(const Session&)> listener) {
        ended_ = std::move(listener);
    }

  private:
    // Ends the session, waiting for a request under way, or (wait false)
    // leaving the end to that request.
    void free(Session& session, bool wait);
    // Ends the locked session and tells the listener; unlocks.
    void endLocked(Session& session, std::unique_lock<std::mutex>& lock);

    std::chrono::seconds timeoutOf(const Session& session) const;

    const std::chrono::seconds timeout_;
    const std::chrono::seconds firstRequestTimeout_;
    const std::size_t maxSessions_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Session>, std::less<>> sessions_;
    std::function<void(const Session&)> ended_;
};

}  // namespace web
