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
// forward; the sweep frees the sessions whose time ran out. A client
// address holds at most maxPerClient of them, and when all are taken the
// sessions that never came back with their cookie make room, the oldest
// first.
class SessionRegistry {
  public:
    using Clock = std::chrono::steady_clock;

    // A session that never came back with its cookie after its first
    // request (a client that keeps no cookies, a bot) expires after
    // firstRequestTimeout instead (zero: the same as timeout). maxPerClient
    // zero: no limit per client.
    SessionRegistry(std::chrono::seconds timeout, std::size_t maxSessions,
                    std::chrono::seconds firstRequestTimeout = std::chrono::seconds::zero(),
                    std::size_t maxPerClient = 0);
    ~SessionRegistry();

    struct Created {
        std::shared_ptr<Session> session;  // null when refused
        bool clientFull = false;           // refused for the client's maximum, not the registry's
    };
    // A new, empty session of client (a client key; empty for a visitor
    // who is not counted). Refused when the client holds its maximum, or
    // when the registry is full and every session in it came back.
    Created create(Clock::time_point now, std::string_view client = {});
    // The live session with this id, its expiry pushed forward; null when
    // there is none. From then on the session counts as come back.
    std::shared_ptr<Session> find(std::string_view id, Clock::time_point now);
    // The same without pushing the expiry forward or counting a return.
    std::shared_ptr<Session> peek(std::string_view id, Clock::time_point now) const;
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

    struct Entry {
        std::shared_ptr<Session> session;
        std::string client;
        Clock::time_point started;
    };
    using Entries = std::map<std::string, Entry, std::less<>>;
    // Takes the entry out (with its client's count); the caller frees the
    // session it returns after unlocking.
    std::shared_ptr<Session> eraseLocked(Entries::iterator entry);
    // The session that never came back and started first; end() when none.
    Entries::iterator oldestNeverCameBack();

    const std::chrono::seconds timeout_;
    const std::chrono::seconds firstRequestTimeout_;
    const std::size_t maxSessions_;
    const std::size_t maxPerClient_;
    mutable std::mutex mutex_;
    Entries sessions_;
    std::map<std::string, std::size_t, std::less<>> clients_;  // live sessions per client
    std::function<void(const Session&)> ended_;
};

}  // namespace web
