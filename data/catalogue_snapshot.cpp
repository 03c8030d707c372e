#include "data/catalogue_snapshot.h"

#include <algorithm>
#include <cstring>
#include <future>

#include "data/like_pattern.h"

namespace data {

namespace {

constexpr std::size_t kCachedLists = 64;
constexpr std::size_t kCachedMatches = 8;

// FNV-1a: short keys, no need for more.
std::uint32_t fnv1a(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// Rows in ascending order with a second ascending list merged in.
std::vector<std::int32_t> united(const std::vector<std::int32_t>& rows,
                                 std::vector<std::int32_t> more) {
    if (more.empty()) return rows;  // a copy: rows may be a kept list
    std::vector<std::int32_t> all;
    all.reserve(rows.size() + more.size());
    std::set_union(rows.begin(), rows.end(), more.begin(), more.end(), std::back_inserter(all));
    return all;
}

}  // namespace

std::uint32_t codeHash(std::string_view code) {
    return fnv1a(trimTrailingBlanks(code));
}

CatalogueSnapshot::CatalogueSnapshot(const std::vector<CatalogueRecord>& records,
                                     const SortOrders& orders, Postings postings)
    : lists_(kCachedLists), matches_(kCachedMatches) {
    const std::size_t n = records.size();
    ids_.reserve(n);
    titleStart_.reserve(n + 1);
    titleNull_.resize(n);
    codeStart_.reserve(2 * n + 1);
    codeNull_.resize(2 * n);
    sortHashes_.reserve(n);
    for (std::size_t row = 0; row < n; ++row) {
        const CatalogueRecord& record = records[row];
        ids_.push_back(record.id);
        titleStart_.push_back(static_cast<std::uint32_t>(titles_.size()));
        titleNull_[row] = !record.upperTitle;
        if (record.upperTitle) titles_ += *record.upperTitle;
        titles_ += '\0';
        for (int which = 0; which < 2; ++which) {
            const auto& code = which == 0 ? record.isbn : record.barcode;
            codeStart_.push_back(static_cast<std::uint32_t>(codes_.size()));
            codeNull_[2 * row + which] = !code;
            if (!code) continue;
            codes_ += *code;
            codeIndex_.emplace_back(codeHash(*code), static_cast<std::int32_t>(row));
        }
        sortHashes_.push_back(record.sortHashes);
    }
    titleStart_.push_back(static_cast<std::uint32_t>(titles_.size()));
    // The postings take the longest: built on a second core meanwhile.
    std::future<void> trigrams;
    if (postings == Postings::Now)
        trigrams = std::async(std::launch::async, [this] { addPostings(); });
    codeStart_.push_back(static_cast<std::uint32_t>(codes_.size()));
    std::sort(codeIndex_.begin(), codeIndex_.end());
    codeIndex_.erase(std::unique(codeIndex_.begin(), codeIndex_.end()), codeIndex_.end());

    // Rows by id: a table where the ids are dense enough, else a search.
    std::vector<std::int32_t> rowById;
    if (n > 0 && static_cast<std::size_t>(ids_.back()) < 4 * n && ids_.front() >= 0) {
        rowById.assign(static_cast<std::size_t>(ids_.back()) + 1, -1);
        for (std::size_t row = 0; row < n; ++row)
            rowById[static_cast<std::size_t>(ids_[row])] = static_cast<std::int32_t>(row);
    }
    auto rowFor = [&](std::int32_t id) {
        if (rowById.empty()) return rowOf(id);
        return id >= 0 && static_cast<std::size_t>(id) < rowById.size()
                   ? rowById[static_cast<std::size_t>(id)]
                   : -1;
    };
    for (std::size_t c = 0; c < kSortColumnCount; ++c) {
        order_[c].reserve(orders[c].size());
        position_[c].assign(n, -1);
        for (std::int32_t id : orders[c]) {
            std::int32_t row = rowFor(id);
            if (row < 0 || position_[c][static_cast<std::size_t>(row)] >= 0) continue;
            position_[c][static_cast<std::size_t>(row)] =
                static_cast<std::int32_t>(order_[c].size());
            order_[c].push_back(row);
        }
        // A title the order missed (it came between two reads) goes last
        // until the next refresh sorts it in.
        for (std::size_t row = 0; row < n; ++row) {
            if (position_[c][row] >= 0) continue;
            position_[c][row] = static_cast<std::int32_t>(order_[c].size());
            order_[c].push_back(static_cast<std::int32_t>(row));
        }
    }
    if (trigrams.valid()) trigrams.get();
}

void CatalogueSnapshot::addPostings() {
    if (hasPostings()) return;
    titleTrigrams_ = TrigramPostings(ids_.size(), [this](std::size_t row) { return title(row); });
    postingsReady_.store(true, std::memory_order_release);
}

std::size_t CatalogueSnapshot::memoryUsage() const {
    std::size_t bytes = ids_.capacity() * sizeof(std::int32_t) + titles_.capacity() +
                        titleStart_.capacity() * sizeof(std::uint32_t) + titleNull_.capacity() / 8 +
                        codes_.capacity() + codeStart_.capacity() * sizeof(std::uint32_t) +
                        codeNull_.capacity() / 8 + codeIndex_.capacity() * sizeof(codeIndex_[0]) +
                        sortHashes_.capacity() * sizeof(sortHashes_[0]) +
                        (hasPostings() ? titleTrigrams_.memoryUsage() : 0);
    for (std::size_t c = 0; c < kSortColumnCount; ++c)
        bytes += (order_[c].capacity() + position_[c].capacity()) * sizeof(std::int32_t);
    return bytes;
}

std::int32_t CatalogueSnapshot::rowOf(std::int32_t id) const {
    auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (it == ids_.end() || *it != id) return -1;
    return static_cast<std::int32_t>(it - ids_.begin());
}

bool CatalogueSnapshot::contains(std::int32_t id) const {
    return rowOf(id) >= 0;
}

std::string_view CatalogueSnapshot::title(std::size_t row) const {
    return std::string_view(titles_).substr(titleStart_[row],
                                            titleStart_[row + 1] - titleStart_[row] - 1);
}

std::string_view CatalogueSnapshot::isbn(std::size_t row) const {
    return std::string_view(codes_).substr(codeStart_[2 * row],
                                           codeStart_[2 * row + 1] - codeStart_[2 * row]);
}

std::string_view CatalogueSnapshot::barcode(std::size_t row) const {
    return std::string_view(codes_).substr(codeStart_[2 * row + 1],
                                           codeStart_[2 * row + 2] - codeStart_[2 * row + 1]);
}

std::vector<CatalogueRecord> CatalogueSnapshot::records() const {
    std::vector<CatalogueRecord> records(ids_.size());
    for (std::size_t row = 0; row < ids_.size(); ++row) {
        CatalogueRecord& record = records[row];
        record.id = ids_[row];
        if (!titleNull_[row]) record.upperTitle = std::string(title(row));
        if (!codeNull_[2 * row]) record.isbn = std::string(isbn(row));
        if (!codeNull_[2 * row + 1]) record.barcode = std::string(barcode(row));
        record.sortHashes = sortHashes_[row];
    }
    return records;
}

std::vector<std::int32_t> CatalogueSnapshot::orderedIds(SortColumn column) const {
    const auto& order = order_[static_cast<std::size_t>(column)];
    std::vector<std::int32_t> ids;
    ids.reserve(order.size());
    for (std::int32_t row : order) ids.push_back(ids_[static_cast<std::size_t>(row)]);
    return ids;
}

std::vector<std::int32_t> CatalogueSnapshot::titleMatches(const LikePattern& pattern) const {
    std::vector<std::int32_t> rows;
    const std::string& infix = pattern.infix();
    bool plain = pattern.isPlainInfix();
    if (plain && infix.empty()) {
        for (std::size_t row = 0; row < ids_.size(); ++row)
            if (!titleNull_[row]) rows.push_back(static_cast<std::int32_t>(row));
        return rows;
    }
    auto check = [&](std::size_t row) {
        return plain ? title(row).find(infix) != std::string_view::npos
                     : pattern.matches(title(row));
    };
    std::vector<std::string_view> runs = pattern.literalRuns();
    // Beyond about one title in eight, the lists of a large catalogue cost
    // more to walk than one pass over all titles (a search for the whole
    // run at a time); on a small one both are quick.
    std::size_t mostCandidates = std::max<std::size_t>(ids_.size() / 8, 4096);
    std::optional<std::vector<std::int32_t>> candidates;
    if (hasPostings()) candidates = titleTrigrams_.candidates(runs, mostCandidates);
    if (candidates) {
        // A NULL title holds no trigram, so none is a candidate.
        for (std::int32_t row : *candidates)
            if (check(static_cast<std::size_t>(row))) rows.push_back(row);
        return rows;
    }
    // A pass over all titles for the longest run.
    std::string_view longest;
    for (std::string_view run : runs)
        if (run.size() > longest.size()) longest = run;
    if (longest.empty() || longest.find('\0') != std::string_view::npos) {
        for (std::size_t row = 0; row < ids_.size(); ++row)
            if (!titleNull_[row] && pattern.matches(title(row)))
                rows.push_back(static_cast<std::int32_t>(row));
        return rows;
    }
    // A hit of a plain infix is a match.
    return scanTitles(longest,
                      [&](std::size_t row) { return plain || pattern.matches(title(row)); });
}

template <class Check>
std::vector<std::int32_t> CatalogueSnapshot::scanTitles(std::string_view needle,
                                                        Check check) const {
    // The NUL after each title keeps a hit within one title.
    std::vector<std::int32_t> rows;
    const char* begin = titles_.data();
    const char* end = begin + titles_.size();
    const char* from = begin;
    std::size_t row = 0;
    while (from < end) {
        const void* hit =
            memmem(from, static_cast<std::size_t>(end - from), needle.data(), needle.size());
        if (!hit) break;
        auto offset = static_cast<std::uint32_t>(static_cast<const char*>(hit) - begin);
        // The hit's row: hits come in order, so search onwards from the
        // last one, in steps that double, then halve.
        std::size_t step = 1;
        while (row + step < ids_.size() && titleStart_[row + step] <= offset) step *= 2;
        auto next = std::upper_bound(
            titleStart_.begin() + static_cast<std::ptrdiff_t>(row),
            titleStart_.begin() + static_cast<std::ptrdiff_t>(std::min(row + step, ids_.size())),
            offset);
        row = static_cast<std::size_t>(next - titleStart_.begin() - 1);
        if (!titleNull_[row] && check(row)) rows.push_back(static_cast<std::int32_t>(row));
        from = begin + titleStart_[row + 1];
    }
    return rows;
}

std::vector<std::int32_t> CatalogueSnapshot::codeMatches(std::string_view code) const {
    std::vector<std::int32_t> rows;
    std::uint32_t hash = codeHash(code);
    auto it =
        std::lower_bound(codeIndex_.begin(), codeIndex_.end(), std::make_pair(hash, INT32_MIN));
    for (; it != codeIndex_.end() && it->first == hash; ++it) {
        auto row = static_cast<std::size_t>(it->second);
        bool isbnEqual = !codeNull_[2 * row] && equalsPadded(isbn(row), code);
        bool barcodeEqual = !codeNull_[2 * row + 1] && equalsPadded(barcode(row), code);
        if (isbnEqual || barcodeEqual) rows.push_back(it->second);
    }
    return rows;  // ascending: the index is sorted by hash, then row
}

std::vector<std::int32_t> CatalogueSnapshot::ordered(std::vector<std::int32_t> rows,
                                                     SortColumn column, bool descending) const {
    const auto c = static_cast<std::size_t>(column);
    const auto& position = position_[c];
    // Few rows: sort them by their places. Some: mark their places in a
    // bitmap and read the marks in order, one pass over the bitmap's words.
    // Most: walk the whole order and keep the rows marked.
    if (rows.size() == ids_.size()) {
        rows = order_[c];
    } else if (rows.size() * 4 > ids_.size()) {
        std::vector<std::uint64_t> wanted((ids_.size() + 63) / 64);
        for (std::int32_t row : rows) {
            auto r = static_cast<std::size_t>(row);
            wanted[r / 64] |= std::uint64_t{1} << (r % 64);
        }
        rows.clear();
        for (std::int32_t row : order_[c]) {
            auto r = static_cast<std::size_t>(row);
            if (wanted[r / 64] >> (r % 64) & 1) rows.push_back(row);
        }
    } else if (rows.size() * 256 < ids_.size()) {
        std::sort(rows.begin(), rows.end(), [&](std::int32_t a, std::int32_t b) {
            return position[static_cast<std::size_t>(a)] < position[static_cast<std::size_t>(b)];
        });
    } else {
        std::vector<std::uint64_t> places((ids_.size() + 63) / 64);
        for (std::int32_t row : rows) {
            auto place = static_cast<std::size_t>(position[static_cast<std::size_t>(row)]);
            places[place / 64] |= std::uint64_t{1} << (place % 64);
        }
        rows.clear();
        const auto& order = order_[c];
        for (std::size_t word = 0; word < places.size(); ++word) {
            for (std::uint64_t bits = places[word]; bits; bits &= bits - 1)
                rows.push_back(order[word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))]);
        }
    }
    if (descending) std::reverse(rows.begin(), rows.end());
    for (std::int32_t& row : rows) row = ids_[static_cast<std::size_t>(row)];
    return rows;
}

std::shared_ptr<const std::vector<std::int32_t>> CatalogueSnapshot::find(
    const LikePattern& titlePattern, const std::string* code, SortColumn column,
    bool descending) const {
    std::string key = titlePattern.text();
    key += '\0';
    key += static_cast<char>('0' + static_cast<int>(column));
    key += descending ? 'D' : 'A';
    if (code) key += "=" + *code;
    if (ListCache::List ids = lists_.find(key)) return ids;
    // A sort of the list just shown needs no new search: the matches of the
    // last few patterns are kept, unordered.
    ListCache::List matches = matches_.find(titlePattern.text());
    if (!matches) {
        matches = std::make_shared<const std::vector<std::int32_t>>(titleMatches(titlePattern));
        matches_.keep(titlePattern.text(), matches);
    }
    std::vector<std::int32_t> rows =
        code ? united(*matches, codeMatches(*code)) : std::vector<std::int32_t>(*matches);
    auto ids = std::make_shared<const std::vector<std::int32_t>>(
        ordered(std::move(rows), column, descending));
    lists_.keep(std::move(key), ids);
    return ids;
}

}  // namespace data
