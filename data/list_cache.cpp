#include "data/list_cache.h"

#include <algorithm>

namespace data {

template <class Kept>
typename SharedCache<Kept>::List SharedCache<Kept>::find(const std::string& key) const {
    std::lock_guard guard(mutex_);
    return findLocked(key);
}

template <class Kept>
typename SharedCache<Kept>::List SharedCache<Kept>::findLocked(const std::string& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    it->second.lastUse = ++uses_;
    return it->second.list;
}

template <class Kept>
void SharedCache<Kept>::keep(std::string key, List list) const {
    std::lock_guard guard(mutex_);
    keepLocked(std::move(key), std::move(list));
}

template <class Kept>
typename SharedCache<Kept>::List SharedCache<Kept>::findOrMake(
    const std::string& key, const std::function<List()>& make) const {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (List list = findLocked(key)) return list;
        if (!making_.contains(key)) break;
        made_.wait(lock);
    }
    making_.insert(key);
    lock.unlock();
    // A list that make fails to give (or one that leaves again before a
    // waiting caller sees it) is made by the next caller.
    auto done = [&] {
        making_.erase(key);
        made_.notify_all();
    };
    List list;
    try {
        list = make();
    } catch (...) {
        lock.lock();
        done();
        throw;
    }
    lock.lock();
    keepLocked(key, list);
    done();
    return list;
}

template <class Kept>
void SharedCache<Kept>::keepLocked(std::string key, List list) const {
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

template <class Kept>
std::size_t SharedCache<Kept>::size() const {
    std::lock_guard guard(mutex_);
    return entries_.size();
}

template class SharedCache<std::vector<std::int32_t>>;
template class SharedCache<RowSet>;

}  // namespace data
