#include "data/list_cache.h"

#include <algorithm>

namespace data {

ListCache::List ListCache::find(const std::string& key) const {
    std::lock_guard guard(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    it->second.lastUse = ++uses_;
    return it->second.list;
}

void ListCache::keep(std::string key, List list) const {
    std::lock_guard guard(mutex_);
    if (entries_.size() >= capacity_ && !entries_.contains(key)) {
        // A scan of at most a few dozen entries: cheaper than the search
        // whose list comes in.
        auto oldest = std::min_element(
            entries_.begin(), entries_.end(),
            [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
        entries_.erase(oldest);
    }
    entries_[std::move(key)] = {std::move(list), ++uses_};
}

std::size_t ListCache::size() const {
    std::lock_guard guard(mutex_);
    return entries_.size();
}

}  // namespace data
