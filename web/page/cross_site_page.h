#pragma once

#include <string_view>

#include "web/http/http_message.h"

namespace web {

// The answer to a page address that another site sent a visitor to while
// the visitor has a session here: a short page (in the words of
// pageTexts()) with a link to the same address. Following the link comes from our own page; the other site
// cannot, so it can never change what the visitor has open (close a page
// with what was typed into it, or make the next click stale).
HttpResponse crossSitePage(std::string_view target);

}  // namespace web
