#include "pages/catalogue_index_use.h"

#include <atomic>

#include "data/catalogue_index.h"

namespace pages {

namespace {
// The load takes 10–40 s on a busy machine at 1,000,000 titles, where the
// database's own search runs into its statement limit.
constexpr std::chrono::seconds kLongestWaitForIndex{60};
constexpr int kMostWaitingSearches = 8;  // of the server's 12 workers
std::atomic<int> waitingSearches{0};
std::atomic<data::CatalogueIndex*> currentIndex{nullptr};
std::atomic<std::uint64_t> localWrites{0};
}  // namespace

void useCatalogueIndex(data::CatalogueIndex* index) {
    currentIndex = index;
}

std::shared_ptr<const data::CatalogueSnapshot> catalogueSnapshot() {
    data::CatalogueIndex* index = currentIndex;
    return index ? index->snapshot() : nullptr;
}

std::shared_ptr<const data::CatalogueSnapshot> catalogueSnapshotForSearch() {
    data::CatalogueIndex* index = currentIndex;
    if (!index) return nullptr;
    if (auto snapshot = index->snapshot()) return snapshot;
    index->loadNow();
    // Each waiting search holds one of the server's workers: searches
    // beyond the most that may wait go to the database, so that the workers
    // left serve every other click.
    if (++waitingSearches > kMostWaitingSearches) {
        --waitingSearches;
        return nullptr;
    }
    auto snapshot = index->snapshotWithin(kLongestWaitForIndex);
    --waitingSearches;
    return snapshot;
}

void sessionAttached() {
    if (data::CatalogueIndex* index = currentIndex) index->loadNow();
}

void catalogueWritten() {
    ++localWrites;
    if (data::CatalogueIndex* index = currentIndex) index->refreshSoon();
}

void shownRowsWritten() {
    ++localWrites;
}

std::optional<ShownRowsMark> shownRowsMark() {
    std::uint64_t local = localWrites;
    data::CatalogueIndex* index = currentIndex;
    if (!index) return std::nullopt;
    std::optional<std::uint64_t> mark = index->changeMark();
    if (!mark) return std::nullopt;
    return ShownRowsMark{*mark, local};
}

}  // namespace pages
