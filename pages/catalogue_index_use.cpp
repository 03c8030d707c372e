#include "pages/catalogue_index_use.h"

#include <atomic>

#include "data/catalogue_index.h"

namespace pages {

namespace {
std::atomic<data::CatalogueIndex*> currentIndex{nullptr};
}

void useCatalogueIndex(data::CatalogueIndex* index) {
    currentIndex = index;
}

std::shared_ptr<const data::CatalogueSnapshot> catalogueSnapshot() {
    data::CatalogueIndex* index = currentIndex;
    return index ? index->snapshot() : nullptr;
}

void catalogueWritten() {
    if (data::CatalogueIndex* index = currentIndex) index->refreshSoon();
}

}  // namespace pages
