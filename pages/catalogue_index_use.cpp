#include "pages/catalogue_index_use.h"

#include <atomic>

#include "data/catalogue_index.h"

namespace pages {

namespace {
constexpr std::chrono::seconds kLongestWaitForIndex{20};
std::atomic<data::CatalogueIndex*> currentIndex{nullptr};
std::atomic<std::uint64_t> localWrites{0};
}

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
    index->loadNow();
    return index->snapshotWithin(kLongestWaitForIndex);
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
