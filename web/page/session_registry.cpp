/*
 * Creates, looks up, renews and ends sessions under one registry mutex, then frees them outside it
 * under each session's own lock. A new session gets the first-request timeout; find marks it come
 * back and grants the full timeout. When full, create evicts the oldest session that never came
 * back; per-client counts rise in create and fall in eraseLocked. end and endAll wait for a
 * running request, while sweep and eviction mark the end pending and leave it to that request's
 * RequestScope when the session is busy.
 */
#include "web/page/session_registry.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <stdexcept>

#include "web/page/session.h"

namespace web {

std::string newSessionId() {
    unsigned char bytes[16];
    // RAND_bytes reports success with 1; any other result refuses to make an id.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("no random bytes for a session id");
    std::string id;
    for (unsigned char byte : bytes) {
        char hex[3];
        // Each byte gives two lowercase hex digits (10 becomes "0a"), so 16 bytes make 32
        // characters.
        std::snprintf(hex, sizeof hex, "%02x", byte);
        id += hex;
    }
    return id;
}

SessionRegistry::SessionRegistry(std::chrono::seconds timeout, std::size_t maxSessions,
                                 std::chrono::seconds firstRequestTimeout, std::size_t maxPerClient)
    : timeout_(timeout),
      firstRequestTimeout_(firstRequestTimeout > std::chrono::seconds::zero()
                               ? std::min(firstRequestTimeout, timeout)
                               : timeout),
      maxSessions_(maxSessions),
      maxPerClient_(maxPerClient) {}

std::chrono::seconds SessionRegistry::timeoutOf(const Session& session) const {
    return session.cameBack(SessionKeeping()) ? timeout_ : firstRequestTimeout_;
}

SessionRegistry::~SessionRegistry() {
    endAll();
}

SessionRegistry::Created SessionRegistry::create(Clock::time_point now, std::string_view client) {
    std::shared_ptr<Session> madeRoom;
    Created created;
    {
        std::lock_guard guard(mutex_);
        // An empty client or maxPerClient of zero skips the count; with a maximum of 3, a client
        // holding 3 is refused with clientFull set.
        if (!client.empty() && maxPerClient_ > 0) {
            auto counted = clients_.find(client);
            if (counted != clients_.end() && counted->second >= maxPerClient_)
                return {nullptr, true};
        }
        if (sessions_.size() >= maxSessions_) {
            // A flood of cookie-less requests must not lock out the visitors
            // who come after it: its sessions give way first.
            auto oldest = oldestNeverCameBack();
            // Full and every session came back: null session with clientFull false.
            if (oldest == sessions_.end()) return {};
            // The evicted session is only unlinked here; it is freed at the end, after the
            // registry mutex is released, without waiting.
            madeRoom = eraseLocked(oldest);
        }
        std::string id;
        // Repeats until the id is unused.
        do id = newSessionId();
        while (sessions_.count(id));
        auto session = std::make_shared<Session>(id);
        session->setExpiry(SessionKeeping(), now + firstRequestTimeout_);
        // Runs from RequestScope after it unlocks, so it can take the request lock itself and end
        // the session.
        session->setPendingEnd(SessionKeeping(), [this](Session& pending) {
            std::unique_lock lock(pending.requestLock(SessionKeeping()));
            endLocked(pending, lock);
        });
        sessions_.emplace(std::move(id), Entry{session, std::string(client), now});
        // Only non-empty clients are counted; eraseLocked decrements only clients it finds.
        if (!client.empty()) ++clients_[std::string(client)];
        created.session = std::move(session);
    }
    if (madeRoom) free(*madeRoom, false);
    return created;
}

SessionRegistry::Entries::iterator SessionRegistry::oldestNeverCameBack() {
    auto oldest = sessions_.end();
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
        if (it->second.session->cameBack(SessionKeeping())) continue;
        // Strict < keeps the first in id order among equal start times.
        if (oldest == sessions_.end() || it->second.started < oldest->second.started) oldest = it;
    }
    return oldest;
}

std::shared_ptr<Session> SessionRegistry::eraseLocked(Entries::iterator entry) {
    // Moving the pointer out keeps the session alive after the erase, for the caller to free.
    std::shared_ptr<Session> session = std::move(entry->second.session);
    if (auto client = clients_.find(entry->second.client); client != clients_.end())
        if (--client->second == 0) clients_.erase(client);
    sessions_.erase(entry);
    return session;
}

std::shared_ptr<Session> SessionRegistry::find(std::string_view id, Clock::time_point now) {
    std::lock_guard guard(mutex_);
    auto it = sessions_.find(id);
    // A session whose expiry has passed counts as gone here even before a sweep removes it.
    if (it == sessions_.end() || it->second.session->expiry(SessionKeeping()) <= now)
        return nullptr;
    Session& session = *it->second.session;
    session.markCameBack(SessionKeeping());
    session.setExpiry(SessionKeeping(), now + timeout_);
    return it->second.session;
}

std::shared_ptr<Session> SessionRegistry::peek(std::string_view id, Clock::time_point now) const {
    std::lock_guard guard(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end() || it->second.session->expiry(SessionKeeping()) <= now)
        return nullptr;
    return it->second.session;
}

void SessionRegistry::touch(Session& session, Clock::time_point now) {
    std::lock_guard guard(mutex_);
    // A session that never came back keeps the short first-request timeout.
    session.setExpiry(SessionKeeping(), now + timeoutOf(session));
}

std::string SessionRegistry::renewId(Session& session) {
    std::lock_guard guard(mutex_);
    auto it = sessions_.find(session.id(SessionKeeping()));
    // A session no longer registered under its id keeps that id.
    if (it == sessions_.end() || it->second.session.get() != &session)
        return session.id(SessionKeeping());
    // The entry is re-keyed under a new id; its client and start time stay.
    Entry kept = std::move(it->second);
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
        // The pointer comparison leaves another session's entry alone; the session is freed, with
        // waiting, either way.
        if (it != sessions_.end() && it->second.session == session) eraseLocked(it);
    }
    free(*session, true);
}

std::size_t SessionRegistry::sweep(Clock::time_point now) {
    std::vector<std::shared_ptr<Session>> expired;
    {
        std::lock_guard guard(mutex_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            // Taken before the erase, which invalidates it.
            auto next = std::next(it);
            if (it->second.session->expiry(SessionKeeping()) <= now)
                expired.push_back(eraseLocked(it));
            it = next;
        }
    }
    // No wait, so a long request never stalls the sweep.
    for (const auto& session : expired) free(*session, false);
    return expired.size();
}

std::size_t SessionRegistry::endAll() {
    Entries all;
    {
        std::lock_guard guard(mutex_);
        // The registry is empty before any session is freed, so lookups meanwhile find nothing.
        all.swap(sessions_);
        clients_.clear();
    }
    for (const auto& [id, entry] : all) free(*entry.session, true);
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
    // Whichever side clears the flag first ends the session: this call or the request's
    // RequestScope.
    if (lock.owns_lock() && session.takeEndPending(SessionKeeping())) endLocked(session, lock);
}

void SessionRegistry::endLocked(Session& session, std::unique_lock<std::mutex>& lock) {
    // A second end, such as from a pending end after a waiting free, does nothing.
    if (session.ended()) return;
    session.end(SessionKeeping());
    // The listener runs without the session lock; its exceptions are discarded.
    lock.unlock();
    if (ended_) {
        try {
            ended_(session);
        } catch (...) {
        }
    }
}

}  // namespace web
