#pragma once

#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

// The covers as the browser gets them, shared by all sessions of the
// process. A cover is decoded once per content (the key is the SHA-256 of
// the bytes the images table holds, so a changed picture is a new key),
// scaled to the size the details page shows (twice over, for sharp
// screens) and kept as JPEG while the cache's byte bound allows; the least
// recently used go first. Pictures that are no cover are remembered too.
// At most two covers are decoded at a time, and one key only once at a
// time: twelve visitors opening the same new cover wait for one decode.
namespace public_pages {

class CoverCache {
  public:
    using Picture = std::shared_ptr<const std::string>;

    CoverCache(std::size_t maxBytes, int maxWidth, int maxHeight);

    // The key of cover bytes.
    static std::string keyOf(std::string_view coverBytes);
    // The JPEG of the cover with this key, made from the bytes when the
    // cache has none; null when the bytes are no picture or beyond the
    // pixel budget.
    Picture picture(const std::string& key, std::string_view coverBytes);
    // The JPEG with this key if the cache holds it (null otherwise), and
    // whether it knows the key at all.
    Picture find(const std::string& key, bool* known = nullptr);

    std::size_t bytesHeld() const;
    // Covers decoded since start (for tests and benchmarks).
    std::size_t decodes() const;

  private:
    struct Entry {
        Picture picture;
        std::size_t bytes;
        std::list<std::string>::iterator age;
    };
    void insert(const std::string& key, Picture picture);

    const std::size_t maxBytes_;
    const int maxWidth_;
    const int maxHeight_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::unordered_map<std::string, Entry> entries_;
    std::list<std::string> ages_;  // most recently used first
    std::set<std::string> decoding_;
    int freeDecodeSlots_ = 2;
    std::size_t bytes_ = 0;
    std::size_t decodes_ = 0;
};

// The cache of the process: 32 MB of covers of at most 340 × 480 pixels.
CoverCache& coverCache();

}  // namespace public_pages
