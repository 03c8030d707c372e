#include "data/trigram_postings.h"

#include <algorithm>

#include "data/sorted_rows.h"

namespace data {

namespace {

constexpr std::uint32_t kKeys = 1u << 24;

std::uint32_t keyAt(std::string_view text, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[at])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[at + 1])) << 8 |
           static_cast<unsigned char>(text[at + 2]);
}

// The distinct runs of three bytes of a text, ascending, into keys.
void keysOf(std::string_view text, std::vector<std::uint32_t>& keys) {
    keys.clear();
    for (std::size_t at = 0; at + 3 <= text.size(); ++at) keys.push_back(keyAt(text, at));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

}  // namespace

TrigramPostings::TrigramPostings(std::size_t rows,
                                 const std::function<std::string_view(std::size_t)>& text) {
    std::vector<std::uint32_t> keys;
    std::size_t total = 0;
    for (std::size_t row = 0; row < rows; ++row) total += text(row).size();
    if (total < kKeys / 4) {
        // Few texts: sort (run, row) pairs; a table of all 2^24 runs would
        // cost more than the texts.
        std::vector<std::pair<std::uint32_t, std::int32_t>> pairs;
        for (std::size_t row = 0; row < rows; ++row) {
            keysOf(text(row), keys);
            for (std::uint32_t key : keys) pairs.emplace_back(key, static_cast<std::int32_t>(row));
        }
        std::sort(pairs.begin(), pairs.end());
        starts_.push_back(0);
        for (const auto& [key, row] : pairs) {
            if (keys_.empty() || keys_.back() != key) {
                keys_.push_back(key);
                starts_.push_back(starts_.back());
            }
            rows_.push_back(row);
            ++starts_.back();
        }
        keys_.shrink_to_fit();
        starts_.shrink_to_fit();
        rows_.shrink_to_fit();
        return;
    }
    // Many: two passes, one to count each run's rows, one to place them.
    std::vector<std::uint32_t> slot(kKeys, 0);
    total = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        keysOf(text(row), keys);
        for (std::uint32_t key : keys) ++slot[key];
        total += keys.size();
    }
    starts_.push_back(0);
    for (std::uint32_t key = 0; key < kKeys; ++key) {
        if (!slot[key]) continue;
        keys_.push_back(key);
        std::uint32_t count = slot[key];
        slot[key] = starts_.back();  // from now on: where its next row goes
        starts_.push_back(starts_.back() + count);
    }
    rows_.resize(total);
    for (std::size_t row = 0; row < rows; ++row) {
        keysOf(text(row), keys);
        for (std::uint32_t key : keys) rows_[slot[key]++] = static_cast<std::int32_t>(row);
    }
    keys_.shrink_to_fit();
    starts_.shrink_to_fit();
}

std::pair<const std::int32_t*, const std::int32_t*> TrigramPostings::postings(
    std::uint32_t key) const {
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (it == keys_.end() || *it != key) return {nullptr, nullptr};
    std::size_t i = static_cast<std::size_t>(it - keys_.begin());
    return {rows_.data() + starts_[i], rows_.data() + starts_[i + 1]};
}

std::optional<std::vector<std::int32_t>> TrigramPostings::candidates(
    const std::vector<std::string_view>& literalRuns, std::size_t mostRows) const {
    std::vector<std::uint32_t> keys;
    std::vector<std::uint32_t> runKeys;
    for (std::string_view run : literalRuns) {
        keysOf(run, runKeys);
        keys.insert(keys.end(), runKeys.begin(), runKeys.end());
    }
    if (keys.empty()) return std::nullopt;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    std::vector<std::pair<const std::int32_t*, const std::int32_t*>> lists;
    for (std::uint32_t key : keys) {
        auto list = postings(key);
        if (list.first == list.second) return std::vector<std::int32_t>();
        lists.push_back(list);
    }
    std::sort(lists.begin(), lists.end(),
              [](const auto& a, const auto& b) { return a.second - a.first < b.second - b.first; });
    if (static_cast<std::size_t>(lists.front().second - lists.front().first) > mostRows)
        return std::nullopt;
    // The shortest list, narrowed by the others while that still pays:
    // checking a few candidates costs less than walking long lists.
    std::vector<std::int32_t> candidates(lists.front().first, lists.front().second);
    for (std::size_t i = 1; i < lists.size() && candidates.size() > 16; ++i)
        keepRowsIn(candidates, lists[i].first, lists[i].second);
    return candidates;
}

std::pair<const std::int32_t*, const std::int32_t*> TrigramPostings::rowsHolding(
    std::string_view run) const {
    if (run.size() < 3) return {nullptr, nullptr};
    return postings(keyAt(run, 0));
}

std::size_t TrigramPostings::memoryUsage() const {
    return keys_.capacity() * sizeof(std::uint32_t) + starts_.capacity() * sizeof(std::uint32_t) +
           rows_.capacity() * sizeof(std::int32_t);
}

}  // namespace data
