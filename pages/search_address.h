#pragma once

#include <string>
#include <string_view>

#include "data/every_field_search.h"

namespace web {
class Session;
}

namespace pages {

// The search address /suche?begriff=<term>[&in=alle] (the OpenSearch
// templates, a search form on the library's home page, the corrections
// offered after a search that found nothing): opens the catalogue page of
// the visitor's session with the search run for the term, in the title
// (with ISBN and barcode) or, with in=alle, in every field, as the search
// button runs it.
inline constexpr std::string_view kSearchAddress = "/suche";

// rest is what follows /suche: empty, or the query. The term is taken
// percent-decoded as UTF-8 ("+" a blank); without a term, or with a query
// that is not proper UTF-8 form data, only the catalogue page is shown.
void openSearchAddress(web::Session& session, std::string_view rest);

// The search address of a term and field choice, percent-encoded.
std::string searchAddressFor(std::string_view term, data::SearchField field);

}  // namespace pages
