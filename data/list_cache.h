#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "data/row_set.h"

namespace data {

// The lists of the last searches, by key: at most capacity of them, the
// least recently used one leaving first. Safe to use from many threads.
// Kept as given, for id lists (ListCache), or as row sets (RowSetCache).
template <class Kept>
class SharedCache {
  public:
    using List = std::shared_ptr<const Kept>;

    explicit SharedCache(std::size_t capacity) : capacity_(capacity) {}

    // The list kept under the key (now the most recently used); none when
    // there is none.
    List find(const std::string& key) const;
    void keep(std::string key, List list) const;
    // The list kept under the key, or else the one make returns, then kept.
    // While one caller makes the list of a key, the others that ask for it
    // wait and get the same: searches of one term at the same time make
    // one list, not one each (which each session showing it would hold).
    List findOrMake(const std::string& key, const std::function<List()>& make) const;
    std::size_t size() const;

  private:
    List findLocked(const std::string& key) const;
    void keepLocked(std::string key, List list) const;

    struct Entry {
        List list;
        std::uint64_t lastUse = 0;
    };
    std::size_t capacity_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, Entry> entries_;
    mutable std::uint64_t uses_ = 0;
    mutable std::set<std::string> making_;
    mutable std::condition_variable made_;
};

using ListCache = SharedCache<std::vector<std::int32_t>>;
using RowSetCache = SharedCache<RowSet>;

}  // namespace data
