#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace data {
class CatalogueIndex;
class CatalogueSnapshot;
}  // namespace data

namespace pages {

// The catalogue index the pages answer title searches from: set by the
// server host while it serves, none before and after (and in tests that
// run the pages without one), when every search goes to the database.
void useCatalogueIndex(data::CatalogueIndex* index);

// The index's current picture; none while there is no index or it loads.
std::shared_ptr<const data::CatalogueSnapshot> catalogueSnapshot();
// The picture a search is answered from: while the index's first load is
// under way, the search waits for it (up to 60 s; at most 8 searches at
// once, the others go to the database) rather than run in the database,
// which on a large catalogue takes longer than the statement limit and
// slows the load.
std::shared_ptr<const data::CatalogueSnapshot> catalogueSnapshotForSearch();

// Tells the index that a session has attached the database: its first
// load need wait no longer (see data::CatalogueIndexOptions::firstLoadDelay).
void sessionAttached();

// Tells the index that this program wrote titles.
void catalogueWritten();
// Tells the pages that this program wrote rows the result list shows other
// than titles (a reader's name).
void shownRowsWritten();

// Rows of the result list and the settings' captions read while this mark
// holds may be shown again without reading them anew: it moves when the
// index sees another program write the tables they come from (within its
// poll interval) and at once when this program writes them. None when there
// is no index or it cannot tell: then everything shown is read anew.
struct ShownRowsMark {
    std::uint64_t index = 0;
    std::uint64_t local = 0;
    bool operator==(const ShownRowsMark&) const = default;
};
std::optional<ShownRowsMark> shownRowsMark();

}  // namespace pages
