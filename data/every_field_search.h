#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace data {

// What a search looks in: the title alone (with ISBN and barcode, as the
// search field always did) or every field of a title.
enum class SearchField { Title, Every };

// One entry of the suggestions shown while a visitor types: a title (with
// its id) or an author's name (id 0), as the catalogue writes it.
struct Suggestion {
    enum class Kind { Title, Author };
    Kind kind = Kind::Title;
    std::string text;
    std::int32_t titleId = 0;
};

}  // namespace data
