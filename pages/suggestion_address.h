#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "web/http/http_message.h"

namespace data {
class CatalogueSnapshot;
}

namespace pages {

// The suggestions address /vorschlaege?begriff=<typed>: up to eight titles
// and author names that start with or hold what was typed, for the search
// field's list while the visitor types. It is answered without a session
// (it neither finds nor starts one) from the catalogue index, as JSON:
//   [{"text":"…","art":"titel","id":12,"adresse":"/titel/12?katalog=1"},
//    {"text":"…","art":"autor","adresse":"/suche?begriff=…&in=alle"},…]
// where adresse is what taking the suggestion opens: the title in the
// visitor's session, or the search for the author in every field.
// An empty list while the index cannot answer, and for an empty or broken
// query. Only the first kMostTypedCharacters characters of the term count,
// without the blanks around them.
inline constexpr std::string_view kSuggestionsAddress = "/vorschlaege";
inline constexpr std::size_t kMostSuggestions = 8;
inline constexpr std::size_t kMostTypedCharacters = 100;

web::HttpResponse suggestionsAnswer(const web::HttpRequest& request,
                                    const data::CatalogueSnapshot* snapshot);

}  // namespace pages
