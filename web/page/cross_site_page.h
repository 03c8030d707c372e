#pragma once

#include <string_view>

#include "web/http/http_message.h"

namespace web {

// The answer to a page address that another site sent a visitor to while
// the visitor has a session here: a short page (in the words of
// pageTexts()) with a link to the same address. Following the link comes from our own page; the
// other site cannot, so it can never change what the visitor has open (close a page with what was
// typed into it, or make the next click stale).
HttpResponse crossSitePage(std::string_view target);

// Whether a request that would change a session comes from one of our own
// pages. Sec-Fetch-Site decides when the browser sends it: "same-origin",
// or "none" for a typed address or a bookmark; "same-site" is another site
// too, as a neighbouring subdomain may belong to anyone. Without it the
// Origin, or else the Referer, must name the request's own origin (its
// scheme and Host); a request with none of the three is not ours.
bool fromOwnOrigin(const HttpRequest& request);

}  // namespace web
