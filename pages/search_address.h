#pragma once

#include <string_view>

namespace web {
class Session;
}

namespace pages {

// The search address /suche?begriff=<term> (the OpenSearch template, or a
// search form on the library's home page): opens the catalogue page of the
// visitor's session with the title search run for the term, as if it had
// been typed into the search field and the search button clicked.
inline constexpr std::string_view kSearchAddress = "/suche";

// rest is what follows /suche: empty, or the query. The term is taken
// percent-decoded as UTF-8 ("+" a blank); without a term, or with a query
// that is not proper UTF-8 form data, only the catalogue page is shown.
void openSearchAddress(web::Session& session, std::string_view rest);

}  // namespace pages
