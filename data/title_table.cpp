#include "data/title_table.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <limits>

#include "data/catalogue_snapshot.h"
#include "data/like_pattern.h"
#include "data/word_index.h"

namespace data {

namespace {

// FNV-1a: short keys, no need for more.
std::uint32_t fnv1a(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace

std::uint32_t codeHash(std::string_view code) {
    return fnv1a(trimTrailingBlanks(code));
}

bool matchesTitle(const LikePattern& pattern, const std::optional<std::string>& upperTitle) {
    if (!upperTitle) return false;
    return pattern.isPlainInfix() ? upperTitle->find(pattern.infix()) != std::string::npos
                                  : pattern.matches(*upperTitle);
}

bool matchesCode(std::string_view code, const std::optional<std::string>& isbn,
                 const std::optional<std::string>& barcode) {
    return (isbn && equalsPadded(*isbn, code)) || (barcode && equalsPadded(*barcode, code));
}

TitleArrays::TitleArrays(const std::vector<CatalogueRecord>& records) {
    const std::size_t n = records.size();
    ids.reserve(n);
    titleStart.reserve(n + 1);
    titleNull.resize(n);
    codeStart.reserve(2 * n + 1);
    codeNull.resize(2 * n);
    sortHashes.reserve(n);
    for (std::size_t row = 0; row < n; ++row) {
        const CatalogueRecord& record = records[row];
        ids.push_back(record.id);
        titleStart.push_back(static_cast<std::uint32_t>(titles.size()));
        titleNull[row] = !record.upperTitle;
        if (record.upperTitle) titles += *record.upperTitle;
        titles += '\0';
        for (int which = 0; which < 2; ++which) {
            const auto& code = which == 0 ? record.isbn : record.barcode;
            codeStart.push_back(static_cast<std::uint32_t>(codes.size()));
            codeNull[2 * row + which] = !code;
            if (!code) continue;
            codes += *code;
            codeIndex.push_back({codeHash(*code), static_cast<std::int32_t>(row)});
        }
        sortHashes.push_back(record.sortHashes);
    }
    titleStart.push_back(static_cast<std::uint32_t>(titles.size()));
    codeStart.push_back(static_cast<std::uint32_t>(codes.size()));
    std::sort(codeIndex.begin(), codeIndex.end());
    codeIndex.erase(std::unique(codeIndex.begin(), codeIndex.end()), codeIndex.end());
}

TitleTable::TitleTable(const std::vector<CatalogueRecord>& records, bool indexes)
    : TitleTable(TitleArrays(records), SearchedColumns(records), indexes) {}

TitleTable::TitleTable(TitleArrays arrays, SearchedColumns searched, bool indexes)
    : arrays_(std::move(arrays)),
      pending_(std::make_shared<const SearchedColumns>(std::move(searched))) {
    if (indexes) addIndexes();
}

TitleTable::~TitleTable() = default;

void TitleTable::addPostings() const {
    titleTrigrams_ =
        TrigramPostings(arrays_.ids.size(), [this](std::size_t row) { return title(row); });
    postingsReady_.store(true, std::memory_order_release);
}

void TitleTable::addIndexes() const {
    std::call_once(indexesMade_, [this] {
        auto trigrams = std::async(std::launch::async, [this] { addPostings(); });
        std::shared_ptr<const SearchedColumns> searched = pendingFields();
        words_ = std::make_unique<const WordIndex>(*searched);
        wordsReady_.store(true, std::memory_order_release);
        {
            std::lock_guard guard(pendingMutex_);
            pending_.reset();
        }
        trigrams.get();
    });
}

std::shared_ptr<const SearchedColumns> TitleTable::pendingFields() const {
    std::lock_guard guard(pendingMutex_);
    return pending_;
}

std::size_t TitleTable::memoryUsage() const {
    const TitleArrays& a = arrays_;
    return a.ids.capacity() * sizeof(std::int32_t) + a.titles.capacity() +
           a.titleStart.capacity() * sizeof(std::uint32_t) + a.titleNull.capacity() +
           a.codes.capacity() + a.codeStart.capacity() * sizeof(std::uint32_t) +
           a.codeNull.capacity() + a.codeIndex.capacity() * sizeof(CodeEntry) +
           a.sortHashes.capacity() * sizeof(a.sortHashes[0]) +
           (hasPostings() ? titleTrigrams_.memoryUsage() : 0) +
           (words() ? words()->memoryUsage() : 0);
}

std::int32_t TitleTable::rowOf(std::int32_t id) const {
    auto it = std::lower_bound(arrays_.ids.begin(), arrays_.ids.end(), id);
    if (it == arrays_.ids.end() || *it != id) return -1;
    return static_cast<std::int32_t>(it - arrays_.ids.begin());
}

std::string_view TitleTable::title(std::size_t row) const {
    return std::string_view(arrays_.titles)
        .substr(arrays_.titleStart[row], arrays_.titleStart[row + 1] - arrays_.titleStart[row] - 1);
}

std::string_view TitleTable::isbn(std::size_t row) const {
    return std::string_view(arrays_.codes)
        .substr(arrays_.codeStart[2 * row],
                arrays_.codeStart[2 * row + 1] - arrays_.codeStart[2 * row]);
}

std::string_view TitleTable::barcode(std::size_t row) const {
    return std::string_view(arrays_.codes)
        .substr(arrays_.codeStart[2 * row + 1],
                arrays_.codeStart[2 * row + 2] - arrays_.codeStart[2 * row + 1]);
}

CatalogueRecord TitleTable::record(std::size_t row) const {
    CatalogueRecord record;
    record.id = arrays_.ids[row];
    if (!arrays_.titleNull[row]) record.upperTitle = std::string(title(row));
    if (!arrays_.codeNull[2 * row]) record.isbn = std::string(isbn(row));
    if (!arrays_.codeNull[2 * row + 1]) record.barcode = std::string(barcode(row));
    record.sortHashes = arrays_.sortHashes[row];
    // The other fields: from the word index, or the records it is built
    // from until it is there (taken first: they go only once it is there).
    std::shared_ptr<const SearchedColumns> pending = pendingFields();
    if (pending)
        pending->fill(row, record);
    else
        words()->fillRecord(row, record);
    return record;
}

std::vector<std::int32_t> TitleTable::titleMatches(const LikePattern& pattern) const {
    std::vector<std::int32_t> rows;
    const std::string& infix = pattern.infix();
    bool plain = pattern.isPlainInfix();
    if (plain && infix.empty()) {
        for (std::size_t row = 0; row < arrays_.ids.size(); ++row)
            if (!arrays_.titleNull[row]) rows.push_back(static_cast<std::int32_t>(row));
        return rows;
    }
    if (plain && infix.size() == 3 && hasPostings()) {
        // The rows that hold these three bytes are the answer itself.
        auto [first, last] = titleTrigrams_.rowsHolding(infix);
        return std::vector<std::int32_t>(first, last);
    }
    auto check = [&](std::size_t row) {
        return plain ? title(row).find(infix) != std::string_view::npos
                     : pattern.matches(title(row));
    };
    std::vector<std::string_view> runs = pattern.literalRuns();
    std::string_view longest;
    for (std::string_view run : runs)
        if (run.size() > longest.size()) longest = run;
    // Beyond about one title in four, checking the candidates one by one
    // costs more than one pass over all titles (a search for the whole run
    // at a time); on a small catalogue both are quick. Where the longest
    // literal run is shorter than three bytes, that pass would check
    // nearly every title against the pattern: the lists cost less then.
    std::size_t mostCandidates = longest.size() < 3
                                     ? std::numeric_limits<std::size_t>::max()
                                     : std::max<std::size_t>(arrays_.ids.size() / 4, 4096);
    std::vector<std::uint64_t> sure;  // rows that surely match
    std::optional<std::vector<std::int32_t>> candidates;
    if (hasPostings())
        candidates = titleTrigrams_.candidates(
            pattern.pieces(), mostCandidates, [this](std::size_t row) { return title(row); },
            pattern.isInfix() ? &sure : nullptr);
    if (candidates) {
        // A NULL title holds no trigram, so none is a candidate. The
        // candidates lie scattered over the titles: each title is fetched
        // ahead of its check, and its start further ahead, so that the
        // checks do not wait for memory one after the other.
        const std::vector<std::int32_t>& rowsToCheck = *candidates;
        constexpr std::size_t kTitleAhead = 16;
        constexpr std::size_t kStartAhead = 48;
        for (std::size_t i = 0; i < rowsToCheck.size(); ++i) {
            if (i + kStartAhead < rowsToCheck.size())
                __builtin_prefetch(
                    &arrays_.titleStart[static_cast<std::size_t>(rowsToCheck[i + kStartAhead])]);
            if (i + kTitleAhead < rowsToCheck.size())
                __builtin_prefetch(
                    arrays_.titles.data() +
                    arrays_.titleStart[static_cast<std::size_t>(rowsToCheck[i + kTitleAhead])]);
            auto r = static_cast<std::size_t>(rowsToCheck[i]);
            if ((!sure.empty() && (sure[r / 64] >> (r % 64) & 1)) || check(r))
                rows.push_back(rowsToCheck[i]);
        }
        return rows;
    }
    // A pass over all titles for the longest run.
    if (longest.empty() || longest.find('\0') != std::string_view::npos) {
        for (std::size_t row = 0; row < arrays_.ids.size(); ++row)
            if (!arrays_.titleNull[row] && pattern.matches(title(row)))
                rows.push_back(static_cast<std::int32_t>(row));
        return rows;
    }
    // A hit of a plain infix is a match.
    return scanTitles(longest,
                      [&](std::size_t row) { return plain || pattern.matches(title(row)); });
}

template <class Check>
std::vector<std::int32_t> TitleTable::scanTitles(std::string_view needle, Check check) const {
    // The NUL after each title keeps a hit within one title.
    std::vector<std::int32_t> rows;
    const char* begin = arrays_.titles.data();
    const char* end = begin + arrays_.titles.size();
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
        while (row + step < arrays_.ids.size() && arrays_.titleStart[row + step] <= offset)
            step *= 2;
        auto next = std::upper_bound(
            arrays_.titleStart.begin() + static_cast<std::ptrdiff_t>(row),
            arrays_.titleStart.begin() +
                static_cast<std::ptrdiff_t>(std::min(row + step, arrays_.ids.size())),
            offset);
        row = static_cast<std::size_t>(next - arrays_.titleStart.begin() - 1);
        if (!arrays_.titleNull[row] && check(row)) rows.push_back(static_cast<std::int32_t>(row));
        from = begin + arrays_.titleStart[row + 1];
    }
    return rows;
}

std::vector<std::int32_t> TitleTable::codeMatches(std::string_view code) const {
    std::vector<std::int32_t> rows;
    std::uint32_t hash = codeHash(code);
    auto it = std::lower_bound(arrays_.codeIndex.begin(), arrays_.codeIndex.end(),
                               CodeEntry{hash, INT32_MIN});
    for (; it != arrays_.codeIndex.end() && it->hash == hash; ++it) {
        auto row = static_cast<std::size_t>(it->row);
        bool isbnEqual = !arrays_.codeNull[2 * row] && equalsPadded(isbn(row), code);
        bool barcodeEqual = !arrays_.codeNull[2 * row + 1] && equalsPadded(barcode(row), code);
        if (isbnEqual || barcodeEqual) rows.push_back(it->row);
    }
    return rows;  // ascending: the index is sorted by hash, then row
}

}  // namespace data
