#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "web/http/http_message.h"

// What search engines and browsers read of the catalogue: robots.txt, the
// sitemaps of every title address and the OpenSearch description.
namespace public_pages {

// The sitemap protocol's limit of addresses per file.
inline constexpr std::size_t kSitemapAddressesPerFile = 50000;

// origin below is the configured public address ("https://host"), or empty
// when there is none.

// Title pages and covers allowed, everything else (the session pages, and
// the title address that opens a session) disallowed; the sitemap named
// when there is an origin.
web::HttpResponse robotsAnswer(std::string_view origin);

// The OpenSearch descriptions: the catalogue's title search as
// <origin>/suche?begriff={searchTerms}, and its search in every field as
// <origin>/suche?begriff={searchTerms}&in=alle; relative without an origin.
enum class OpenSearchKind { Title, EveryField };
// The name pages give the second in their heads.
inline constexpr const char* kEveryFieldEngine = "Tamrix WEB-OPAC (alle Felder)";
web::HttpResponse openSearchAnswer(std::string_view origin,
                                   OpenSearchKind kind = OpenSearchKind::Title);

// The titles a sitemap lists, in ascending id order.
struct SitemapTitles {
    std::int64_t count = 0;
    // Calls each with the ids from place first (0 for the first), at most
    // count of them.
    std::function<void(std::int64_t first, std::int64_t count,
                       const std::function<void(std::int32_t)>& each)>
        forEach;
};

// /sitemap.xml and /sitemap-<n>.xml: with at most perFile titles one list
// of every title address; with more, /sitemap.xml is an index of the files
// /sitemap-1.xml… of perFile addresses each. 404 for any other path and
// for a file beyond the last.
web::HttpResponse sitemapAnswer(std::string_view path, std::string_view origin,
                                const SitemapTitles& titles,
                                std::size_t perFile = kSitemapAddressesPerFile);

}  // namespace public_pages
