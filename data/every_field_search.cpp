// Placeholder answers until the word index is built.
#include "data/catalogue_snapshot.h"

namespace data {

std::shared_ptr<const std::vector<std::int32_t>> CatalogueSnapshot::findEveryField(
    std::string_view, SortColumn, bool) const {
    return std::make_shared<const std::vector<std::int32_t>>();
}

std::vector<Suggestion> CatalogueSnapshot::suggestions(std::string_view, std::size_t) const {
    return {};
}

std::vector<std::string> CatalogueSnapshot::corrections(std::string_view, std::size_t) const {
    return {};
}

}  // namespace data
