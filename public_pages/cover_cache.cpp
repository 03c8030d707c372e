/*
 * Keeps scaled JPEG covers in memory, keyed by the SHA-256 hex of their source bytes, within a
 * byte budget that drops the least recently used first. All state sits behind mutex_: entries_
 * maps keys to pictures, ages_ orders the keys by use and each entry holds its own list position,
 * and decoding_ with freeDecodeSlots_ limits decodes. picture() decodes outside the lock and then
 * wakes every waiter through changed_, so each one checks the map again.
 */
#include "public_pages/cover_cache.h"

#include <openssl/evp.h>

#include <cstdio>

#include "common/picture.h"

namespace public_pages {
namespace {

// What an entry costs beyond its picture: key, list node, map node.
constexpr std::size_t kEntryOverhead = 200;

}  // namespace

CoverCache::CoverCache(std::size_t maxBytes, int maxWidth, int maxHeight)
    : maxBytes_(maxBytes), maxWidth_(maxWidth), maxHeight_(maxHeight) {}

std::string CoverCache::keyOf(std::string_view coverBytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(coverBytes.data(), coverBytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string key;
    char hex[3];
    // Each of the 32 digest bytes becomes two lowercase hex digits, so a key has 64 characters;
    // hex holds two digits and the terminator.
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        key += hex;
    }
    return key;
}

CoverCache::Picture CoverCache::find(const std::string& key, bool* known) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(key);
    // A stored null picture gives null with *known true, which tells a remembered non-picture from
    // a key never seen.
    if (known) *known = found != entries_.end();
    if (found == entries_.end()) return nullptr;
    // splice moves the node to the front without invalidating the iterator kept in the entry.
    ages_.splice(ages_.begin(), ages_, found->second.age);
    return found->second.picture;
}

CoverCache::Picture CoverCache::picture(const std::string& key, std::string_view coverBytes) {
    {
        std::unique_lock lock(mutex_);
        // Wait while the key is being decoded, or for a free slot.
        for (;;) {
            auto found = entries_.find(key);
            if (found != entries_.end()) {
                ages_.splice(ages_.begin(), ages_, found->second.age);
                return found->second.picture;
            }
            // The loop checks again after every wake, because notify_all wakes waiters for other
            // keys too.
            if (!decoding_.count(key) && freeDecodeSlots_ > 0) break;
            changed_.wait(lock);
        }
        // Claiming the key and the slot under the lock makes later callers for the same key wait
        // instead of decoding it again.
        decoding_.insert(key);
        --freeDecodeSlots_;
        ++decodes_;
    }
    Picture made;
    try {
        if (auto jpeg = common::coverPictureAsJpeg(coverBytes, maxWidth_, maxHeight_))
            made = std::make_shared<const std::string>(std::move(*jpeg));
    } catch (const std::exception&) {
        // Not encodable: shown as no picture, like any other broken one.
    }
    {
        std::lock_guard lock(mutex_);
        decoding_.erase(key);
        ++freeDecodeSlots_;
        // A null result is stored as well, so a broken picture is not decoded again while it stays
        // cached.
        insert(key, made);
    }
    changed_.notify_all();
    return made;
}

void CoverCache::insert(const std::string& key, Picture picture) {
    std::size_t bytes = kEntryOverhead + (picture ? picture->size() : 0);
    // An entry larger than the whole budget is not kept, and an entry already present stays as it
    // is.
    if (bytes > maxBytes_ || entries_.count(key)) return;
    ages_.push_front(key);
    entries_[key] = Entry{std::move(picture), bytes, ages_.begin()};
    bytes_ += bytes;
    // The new entry is at the front and fits on its own, so only older ones go: with a budget of
    // 1000 and 700 held, an entry of 500 makes 1200, and the oldest entries go until the total is
    // 1000 or less.
    while (bytes_ > maxBytes_) {
        auto oldest = entries_.find(ages_.back());
        bytes_ -= oldest->second.bytes;
        entries_.erase(oldest);
        ages_.pop_back();
    }
}

std::size_t CoverCache::bytesHeld() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

std::size_t CoverCache::decodes() const {
    std::lock_guard lock(mutex_);
    return decodes_;
}

CoverCache& coverCache() {
    // The details page shows covers at 170 × 240.
    static CoverCache cache(32u << 20, 340, 480);
    return cache;
}

}  // namespace public_pages
