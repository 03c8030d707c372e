/*
 * Keeps each distinct text once in one joined buffer; starts_ holds offsets, so text n spans
 * starts_[n] up to starts_[n+1].
 */
#include "data/distinct_texts.h"

namespace data {

std::uint32_t DistinctTexts::add(std::string_view text) {
    // A new text gets the current size as its number: 0, 1, 2 in order of first addition.
    auto [it, added] = numbers_.emplace(text, static_cast<std::uint32_t>(size()));
    if (added) {
        texts_ += text;
        starts_.push_back(static_cast<std::uint32_t>(texts_.size()));
    }
    return it->second;
}

void DistinctTexts::finish() {
    numbers_ = {};
    texts_.shrink_to_fit();
    starts_.shrink_to_fit();
}

std::size_t DistinctTexts::memoryUsage() const {
    return texts_.capacity() + starts_.capacity() * sizeof(std::uint32_t);
}

}  // namespace data
