/*
 * Keeps two tables of failures under one mutex: one keyed by name key, one by the client key of
 * the address. failed() counts into both, and waitFor() reports the longer of the two remaining
 * waits. succeeded() clears only the name's entry. An entry is made on a first failure and is
 * dropped by age, or when its table is full.
 */
#include "server/login_throttle.h"

#include <algorithm>

#include "common/upper_case.h"
#include "web/http/new_session_limit.h"

namespace server {

std::string LoginThrottle::nameKey(std::string_view typedName) {
    std::string key = common::upperCase(typedName);
    // An all-blank name gives npos, and npos + 1 wraps to 0, so the whole text is erased and the
    // key is empty.
    key.erase(key.find_last_not_of(' ') + 1);
    return key;
}

std::chrono::seconds LoginThrottle::waitIn(const Table& table, std::string_view key,
                                           Clock::time_point now) {
    auto entry = table.find(key);
    if (entry == table.end() || entry->second.until <= now) return std::chrono::seconds(0);
    // Rounds up, so 14.2 s left reports 15, never 0, while a wait runs.
    return std::chrono::ceil<std::chrono::seconds>(entry->second.until - now);
}

std::chrono::seconds LoginThrottle::waitFor(std::string_view name, std::string_view address,
                                            Clock::time_point now) {
    std::lock_guard guard(mutex_);
    std::chrono::seconds wait = waitIn(addresses_, web::clientKey(address), now);
    if (!name.empty()) wait = std::max(wait, waitIn(names_, name, now));
    return wait;
}

void LoginThrottle::failed(std::string_view name, std::string_view address, Clock::time_point now) {
    std::lock_guard guard(mutex_);
    if (!name.empty()) fail(names_, name, kFailuresBeforeWaitPerName, now);
    fail(addresses_, web::clientKey(address), kFailuresBeforeWaitPerAddress, now);
}

void LoginThrottle::fail(Table& table, std::string_view key, int beforeWait,
                         Clock::time_point now) {
    auto entry = table.find(key);
    if (entry == table.end()) {
        makeRoom(table, now);
        entry = table.emplace(std::string(key), Failures{}).first;
    }
    Failures& failures = entry->second;
    // A failure at least kMemory after the previous one starts the count again.
    if (failures.last + kMemory <= now) failures.count = 0;
    failures.last = now;
    if (++failures.count < beforeWait) return;
    // With beforeWait 5, the fifth failure waits 15 s, the sixth 30 s and the seventh 60 s. From
    // the eleventh on, 15 × 64 = 960 s is capped at 900 s. The limit of 10 doublings keeps the
    // shift small.
    int doublings = std::min(failures.count - beforeWait, 10);
    failures.until =
        now + std::min<std::chrono::seconds>(kFirstWait * (1 << doublings), kLongestWait);
}

void LoginThrottle::makeRoom(Table& table, Clock::time_point now) {
    if (table.size() < maxEntries_) return;
    std::erase_if(table, [now](const auto& entry) {
        // Entries that are both past the hour and not waiting go first; the oldest failure is
        // dropped only when none of those exist.
        return entry.second.last + kMemory <= now && entry.second.until <= now;
    });
    if (table.size() < maxEntries_) return;
    auto oldest = std::min_element(table.begin(), table.end(), [](const auto& a, const auto& b) {
        return a.second.last < b.second.last;
    });
    table.erase(oldest);
}

void LoginThrottle::succeeded(std::string_view name) {
    std::lock_guard guard(mutex_);
    if (auto entry = names_.find(name); entry != names_.end()) names_.erase(entry);
}

std::size_t LoginThrottle::names() const {
    std::lock_guard guard(mutex_);
    return names_.size();
}

std::size_t LoginThrottle::addresses() const {
    std::lock_guard guard(mutex_);
    return addresses_.size();
}

}  // namespace server
