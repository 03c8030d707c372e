#include "web/page/session_registry.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "web/page/session.h"

namespace web {

std::string newSessionId() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("no random bytes for a session id");
    std::string id;
    for (unsigned char byte : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        id += hex;
    }
    return id;
}

SessionRegistry::SessionRegistry(std::chrono::seconds timeout, std::size_t maxSessions,
                                 std::chrono::seconds firstRequestTimeout)
    : timeout_(timeout),
      firstRequestTimeout_(firstRequestTimeout > std::chrono::seconds::zero()
                               ? std::min(firstRequestTimeout, timeout)
                               : timeout),
      maxSessions_(maxSessions) {}

std::chrono::seconds SessionRegistry::timeoutOf(const Session& session) const {
    return session.cameBack(SessionKeeping()) ? timeout_ : firstRequestTimeout_;
}

SessionRegistry::~SessionRegistry() {
    endAll();
}

std::shared_ptr<Session> SessionRegistry::create(Clock::time_point now) {
    std::lock_guard guard(mutex_);
    if (sessions_.size() >= maxSessions_) return nullptr;
    std::string id;
    do id = newSessionId();
    while (sessions_.count(id));
    auto session = std::make_shared<Session>(id);
    session->setExpiry(SessionKeeping(), now + firstRequestTimeout_);
    session->setPendingEnd(SessionKeeping(), [this](Session& pending) {
        std::unique_lock lock(pending.requestLock(SessionKeeping()));
        endLocked(pending, lock);
    });
    sessions_.emplace(std::move(id), session);
    return session;
}

std::shared_ptr<Session> SessionRegistry::find(std::string_view id, Clock::time_point now) {
    std::lock_guard guard(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end() || it->second->expiry(SessionKeeping()) <= now) return nullptr;
    it->second->markCameBack(SessionKeeping());
    it->second->setExpiry(SessionKeeping(), now + timeout_);
    return it->second;
}

void SessionRegistry::touch(Session& session, Clock::time_point now) {
    std::lock_guard guard(mutex_);
    session.setExpiry(SessionKeeping(), now + timeoutOf(session));
}

std::string SessionRegistry::renewId(Session& session) {
    std::lock_guard guard(mutex_);
    auto it = sessions_.find(session.id(SessionKeeping()));
    if (it == sessions_.end() || it->second.get() != &session) return session.id(SessionKeeping());
    std::shared_ptr<Session> kept = std::move(it->second);
    sessions_.erase(it);
    std::string id;
    do id = newSessionId();
    while (sessions_.count(id));
    session.setId(SessionKeeping(), id);
    sessions_.emplace(std::move(id), std::move(kept));
    return session.id(SessionKeeping());
}

void SessionRegistry::end(const std::shared_ptr<Session>& session) {
    {
        std::lock_guard guard(mutex_);
        auto it = sessions_.find(session->id(SessionKeeping()));
        if (it != sessions_.end() && it->second == session) sessions_.erase(it);
    }
    free(*session, true);
}

std::size_t SessionRegistry::sweep(Clock::time_point now) {
    std::vector<std::shared_ptr<Session>> expired;
    {
        std::lock_guard guard(mutex_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            if (it->second->expiry(SessionKeeping()) <= now) {
                expired.push_back(std::move(it->second));
                it = sessions_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& session : expired) free(*session, false);
    return expired.size();
}

std::size_t SessionRegistry::endAll() {
    std::map<std::string, std::shared_ptr<Session>, std::less<>> all;
    {
        std::lock_guard guard(mutex_);
        all.swap(sessions_);
    }
    for (const auto& [id, session] : all) free(*session, true);
    return all.size();
}

std::size_t SessionRegistry::size() const {
    std::lock_guard guard(mutex_);
    return sessions_.size();
}

void SessionRegistry::free(Session& session, bool wait) {
    if (wait) {
        std::unique_lock lock(session.requestLock(SessionKeeping()));
        return endLocked(session, lock);
    }
    // The flag comes first: a request that unlocks after the try below
    // finds it set and ends the session itself.
    session.markEndPending(SessionKeeping());
    std::unique_lock lock(session.requestLock(SessionKeeping()), std::try_to_lock);
    if (lock.owns_lock() && session.takeEndPending(SessionKeeping())) endLocked(session, lock);
}

void SessionRegistry::endLocked(Session& session, std::unique_lock<std::mutex>& lock) {
    if (session.ended()) return;
    session.end(SessionKeeping());
    lock.unlock();
    if (ended_) {
        try {
            ended_(session);
        } catch (...) {
        }
    }
}

}  // namespace web
