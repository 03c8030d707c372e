/*
 * Tracks open connections by client key, with one idle set per client and one for the whole table.
 * Each set is ordered by when the connection became idle, and one mutex guards all of them. admit
 * decides whether a newcomer fits, making room by evicting the longest idle connection of the same
 * client or of anyone. busy and idle move a connection out of and back into both idle sets, and
 * remove forgets it. An evicted connection's close callback runs only after the lock is released.
 */
#include "web/http/connection_table.h"

#include "web/http/new_session_limit.h"

namespace web {

ConnectionTable::ConnectionTable(std::size_t maxTotal, std::size_t perClient,
                                 std::function<bool(std::string_view)> unlimited)
    : maxTotal_(maxTotal), perClient_(perClient), unlimited_(std::move(unlimited)) {}

namespace {

// What the connections of unlimited addresses count under; no client key
// looks like it.
constexpr std::string_view kUnlimited = "unlimited";

}  // namespace

// Every address the unlimited predicate accepts shares the single key kUnlimited, which admit
// exempts from the per-client cap. Other addresses go through clientKey, so the IPv6 addresses of
// one /64 share a key.
std::string ConnectionTable::clientOf(std::string_view address) const {
    if (unlimited_ && unlimited_(address)) return std::string(kUnlimited);
    return clientKey(address);
}

ConnectionTable::Id ConnectionTable::admit(std::string_view address, Close close,
                                           Clock::time_point now) {
    Close closeForRoom;
    Id id = 0;
    {
        std::lock_guard guard(mutex_);
        std::string key = clientOf(address);
        auto client = clients_.find(key);
        // The per-client cap is checked first, so a client at its maximum can only make room from
        // its own idle connections, even if the table has free places. Example: perClient 2 and
        // two busy connections give an empty idle set, so 0 is returned and nothing is evicted.
        // Unlimited keys fall through to the total cap.
        if (key != kUnlimited && client != clients_.end() && client->second.count >= perClient_) {
            if (client->second.idle.empty()) return 0;
            closeForRoom = evictOldest(client->second.idle);
        } else if (entries_.size() >= maxTotal_) {
            if (idle_.empty()) return 0;
            closeForRoom = evictOldest(idle_);
        }
        // Ids start at 1 and only grow, so 0 never names a connection and can mean refusal.
        id = nextId_++;
        entries_.emplace(id, Entry{key, std::move(close), true, now});
        Client& owner = clients_[key];
        ++owner.count;
        owner.idle.emplace(now, id);
        idle_.emplace(now, id);
    }
    // The close runs outside the lock, because a close that calls back into the table (remove, for
    // one) would block on the non-recursive mutex. That remove then finds no entry.
    if (closeForRoom) closeForRoom();
    return id;
}

// Precondition: order is not empty. Its first pair has the earliest idleSince, with ties broken by
// the lower id. The close is moved out before erase destroys the entry.
ConnectionTable::Close ConnectionTable::evictOldest(const IdleOrder& order) {
    auto entry = entries_.find(order.begin()->second);
    Close close = std::move(entry->second.close);
    erase(entry);
    return close;
}

// The client record is dropped when its count reaches zero, so clients_ holds only keys that have
// open connections.
void ConnectionTable::erase(std::map<Id, Entry>::iterator entry) {
    auto client = clients_.find(entry->second.client);
    if (entry->second.idle) {
        std::pair<Clock::time_point, Id> key{entry->second.idleSince, entry->first};
        client->second.idle.erase(key);
        idle_.erase(key);
    }
    if (--client->second.count == 0) clients_.erase(client);
    entries_.erase(entry);
}

// Unknown ids (already evicted) and repeated calls are ignored. A busy connection is in neither
// idle set, so evictOldest cannot pick it.
void ConnectionTable::busy(Id id) {
    std::lock_guard guard(mutex_);
    auto entry = entries_.find(id);
    if (entry == entries_.end() || !entry->second.idle) return;
    std::pair<Clock::time_point, Id> key{entry->second.idleSince, id};
    clients_[entry->second.client].idle.erase(key);
    idle_.erase(key);
    entry->second.idle = false;
}

// The fresh idleSince puts the connection behind every connection that has been idle longer.
void ConnectionTable::idle(Id id, Clock::time_point now) {
    std::lock_guard guard(mutex_);
    auto entry = entries_.find(id);
    if (entry == entries_.end() || entry->second.idle) return;
    entry->second.idle = true;
    entry->second.idleSince = now;
    clients_[entry->second.client].idle.emplace(now, id);
    idle_.emplace(now, id);
}

bool ConnectionTable::closeLongestIdle() {
    Close close;
    {
        std::lock_guard guard(mutex_);
        if (idle_.empty()) return false;
        close = evictOldest(idle_);
    }
    if (close) close();
    return true;
}

void ConnectionTable::remove(Id id) {
    std::lock_guard guard(mutex_);
    auto entry = entries_.find(id);
    if (entry != entries_.end()) erase(entry);
}

std::size_t ConnectionTable::size() const {
    std::lock_guard guard(mutex_);
    return entries_.size();
}

std::size_t ConnectionTable::countOf(std::string_view address) const {
    std::lock_guard guard(mutex_);
    auto client = clients_.find(clientOf(address));
    return client == clients_.end() ? 0 : client->second.count;
}

}  // namespace web
