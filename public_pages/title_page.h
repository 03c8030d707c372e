#pragma once

#include <string>
#include <string_view>

#include "public_pages/public_titles.h"

namespace public_pages {

// The page address that opens a title in a session from the public title
// page ("Im Katalog öffnen"): the title address with this query flag.
inline constexpr std::string_view kOpenInCatalogueFlag = "katalog";
// The public address of a title's cover: /umschlag/<ID>.
inline constexpr std::string_view kCoverAddressPrefix = "/umschlag/";

// The read-only public page of a title, for visitors without a session and
// links from other sites: the details page's captions and values, the
// cover, a link into the catalogue, and what search engines and link
// previews read (description, Open Graph, schema.org Book as JSON-LD).
// origin is the configured public address ("https://host") for absolute
// addresses, or empty when none is set: then the page has no canonical
// address and no og:url; every value is escaped for where it stands.
std::string titlePageHtml(const PublicTitle& title, std::string_view origin);

// The German page of an address that names no title.
std::string unknownTitlePageHtml();

// Text as a JSON string (with its quotes) that may stand inside a <script>
// element: besides JSON's own escapes, < > & and the two line separators
// are written as \u escapes, so that no "</script>" or "<!--" can occur.
std::string jsonStringInScript(std::string_view text);

}  // namespace public_pages
