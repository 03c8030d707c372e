#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace data {

// The lists of the last searches, by key: at most capacity of them, the
// least recently used one leaving first. Safe to use from many threads.
class ListCache {
  public:
    using List = std::shared_ptr<const std::vector<std::int32_t>>;

    explicit ListCache(std::size_t capacity) : capacity_(capacity) {}

    // The list kept under the key (now the most recently used); none when
    // there is none.
    List find(const std::string& key) const;
    void keep(std::string key, List list) const;
    std::size_t size() const;

  private:
    struct Entry {
        List list;
        std::uint64_t lastUse = 0;
    };
    std::size_t capacity_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, Entry> entries_;
    mutable std::uint64_t uses_ = 0;
};

}  // namespace data
