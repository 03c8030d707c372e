#pragma once

#include <memory>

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

// Tells the index that this program wrote titles.
void catalogueWritten();

}  // namespace pages
