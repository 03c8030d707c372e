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
                                 const std::function<std::string_view(std::size_t)>& text)
    : rowCount_(rows) {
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

TrigramPostings::Window TrigramPostings::window(std::string_view bytes) const {
    Window window;
    window.bytes = bytes;
    auto add = [&window](List list) {
        window.lists.push_back(list);
        window.total += static_cast<std::size_t>(list.second - list.first);
    };
    auto byte = [&bytes](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]));
    };
    std::size_t open = bytes.find('_');
    if (open == std::string_view::npos) {
        if (List list = postings(keyAt(bytes, 0)); list.first != list.second) add(list);
        return window;
    }
    auto from = [this](std::uint32_t key) {
        return static_cast<std::size_t>(std::lower_bound(keys_.begin(), keys_.end(), key) -
                                        keys_.begin());
    };
    auto listAt = [this](std::size_t i) {
        return List{rows_.data() + starts_[i], rows_.data() + starts_[i + 1]};
    };
    if (open == 2) {  // x y _: every run that starts with x y
        std::uint32_t prefix = byte(0) << 16 | byte(1) << 8;
        for (std::size_t i = from(prefix); i < keys_.size() && keys_[i] <= (prefix | 0xFF); ++i)
            add(listAt(i));
    } else if (open == 1) {  // x _ y: x, one byte and y, or x and a lead byte
        std::uint32_t prefix = byte(0) << 16;
        for (std::size_t i = from(prefix); i < keys_.size() && keys_[i] <= (prefix | 0xFFFF); ++i) {
            std::uint32_t middle = keys_[i] >> 8 & 0xFF;
            if (middle >= 0xC0 || (keys_[i] & 0xFF) == byte(2)) add(listAt(i));
        }
    } else {  // _ x y: every run that ends with x y
        std::uint32_t suffix = byte(1) << 8 | byte(2);
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if ((keys_[i] & 0xFFFF) == suffix) add(listAt(i));
    }
    return window;
}

void TrigramPostings::mark(const List& list, std::vector<std::uint64_t>& bits) const {
    for (const std::int32_t* row = list.first; row != list.second; ++row)
        bits[static_cast<std::size_t>(*row) / 64] |= std::uint64_t{1}
                                                     << (static_cast<std::size_t>(*row) % 64);
}

std::optional<std::vector<std::int32_t>> TrigramPostings::candidates(
    const std::vector<std::string_view>& pieces, std::size_t mostRows,
    const std::function<std::string_view(std::size_t)>& textOf,
    std::vector<std::uint64_t>* sure) const {
    constexpr std::size_t kSample = 32;
    // Every window of three bytes of every piece, with at most one "_".
    std::vector<std::string_view> windows;
    for (std::string_view piece : pieces)
        for (std::size_t at = 0; at + 3 <= piece.size(); ++at)
            if (std::count(piece.begin() + at, piece.begin() + at + 3, '_') <= 1)
                windows.push_back(piece.substr(at, 3));
    // A window that starts with "_" is a look at every run held: left out
    // where runs without "_" narrow the rows anyway.
    bool exact = std::any_of(windows.begin(), windows.end(), [](std::string_view bytes) {
        return bytes.find('_') == std::string_view::npos;
    });
    if (exact) std::erase_if(windows, [](std::string_view bytes) { return bytes.front() == '_'; });
    if (windows.empty()) return std::nullopt;
    std::sort(windows.begin(), windows.end());
    windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
    std::vector<Window> found;
    for (std::string_view bytes : windows) {
        found.push_back(window(bytes));
        if (found.back().lists.empty()) return std::vector<std::int32_t>();
    }
    std::sort(found.begin(), found.end(),
              [](const Window& a, const Window& b) { return a.total < b.total; });
    if (found.front().total > mostRows) return std::nullopt;

    // The rarest window's rows, narrowed by the others while that still
    // pays: checking a few candidates costs less than walking long lists.
    std::vector<std::int32_t> candidates;
    const Window& rarest = found.front();
    if (rarest.lists.size() == 1) {
        candidates.assign(rarest.lists.front().first, rarest.lists.front().second);
    } else {
        std::vector<std::uint64_t> bits((rowCount_ + 63) / 64);
        for (const List& list : rarest.lists) mark(list, bits);
        for (std::size_t word = 0; word < bits.size(); ++word)
            for (std::uint64_t set = bits[word]; set; set &= set - 1)
                candidates.push_back(static_cast<std::int32_t>(
                    word * 64 + static_cast<std::size_t>(__builtin_ctzll(set))));
    }
    // A list is walked only where it drops at least half of a sample of
    // the candidates, as their texts show. The runs of one word mostly come
    // together (each title with "GESCHICHTE" holds "ESC" and "SCH" too), so
    // after the rarest run of a word its others rarely drop a candidate,
    // and walking them costs more than checking the few they would drop.
    std::vector<std::string_view> sample;
    for (std::size_t i = 1; i < found.size() && candidates.size() > 16; ++i) {
        const Window& other = found[i];
        if (other.lists.size() == 1) {
            if (candidates.size() > 2 * kSample) {
                if (sample.empty())
                    for (std::size_t s = 0; s < kSample; ++s)
                        sample.push_back(textOf(
                            static_cast<std::size_t>(candidates[s * candidates.size() / kSample])));
                std::size_t held =
                    std::count_if(sample.begin(), sample.end(), [&other](std::string_view text) {
                        return text.find(other.bytes) != std::string_view::npos;
                    });
                if (held * 2 > sample.size()) continue;
            }
            const List& list = other.lists.front();
            keepRowsIn(candidates, list.first, list.second);
            sample.clear();
            continue;
        }
        if (other.total > 4 * candidates.size() + rowCount_ / 16) continue;
        std::vector<std::uint64_t> bits((rowCount_ + 63) / 64);
        for (const List& list : other.lists) mark(list, bits);
        std::erase_if(candidates, [&bits](std::int32_t row) {
            auto r = static_cast<std::size_t>(row);
            return !(bits[r / 64] >> (r % 64) & 1);
        });
    }
    if (sure && pieces.size() == 1 && pieces.front().size() == 3 && pieces.front()[1] == '_' &&
        static_cast<unsigned char>(pieces.front()[0]) < 0x80 &&
        static_cast<unsigned char>(pieces.front()[2]) < 0x80) {
        std::uint32_t x = static_cast<unsigned char>(pieces.front()[0]);
        std::uint32_t y = static_cast<unsigned char>(pieces.front()[2]);
        sure->assign((rowCount_ + 63) / 64, 0);
        for (std::uint32_t middle = 0; middle < 0xC0; ++middle)
            if (List list = postings(x << 16 | middle << 8 | y); list.first != list.second)
                mark(list, *sure);
    }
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
