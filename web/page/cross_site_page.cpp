/*
 * Judges and answers cross-site requests. fromOwnOrigin checks where a session-changing request
 * came from, and crossSitePage builds the page that sends such a visitor on through a link of our
 * own.
 */
#include "web/page/cross_site_page.h"

#include <strings.h>

#include <string>

#include "web/page/html_escape.h"
#include "web/page/page_texts.h"

namespace web {

HttpResponse crossSitePage(std::string_view target) {
    HttpResponse response;
    response.setHeader("Content-Type", "text/html; charset=utf-8");
    response.setHeader("Cache-Control", "no-store");
    const PageTexts& texts = pageTexts();
    response.body = ownPageStart(texts.crossSiteLink) + "<p>";
    html::escapeInto(response.body, texts.crossSiteNote);
    response.body += "</p><p><a href=\"";
    // The target is escaped with the attribute rule, so quotes in it cannot end the href.
    html::escapeInto(response.body, target, html::Rule::Attribute);
    response.body += "\">";
    html::escapeInto(response.body, texts.crossSiteLink);
    response.body += "</a></p></body></html>\n";
    return response;
}

namespace {

// "scheme://host[:port]" of an absolute address, as an Origin header
// writes it; empty for anything else.
std::string_view originOf(std::string_view address) {
    std::size_t scheme = address.find("://");
    if (scheme == std::string_view::npos) return {};
    std::size_t end = address.find_first_of("/?#", scheme + 3);
    return address.substr(0, end);
}

bool isOurs(std::string_view origin, const HttpRequest& request) {
    if (request.host.empty()) return false;
    std::string own = (request.secure ? "https://" : "http://") + request.host;
    return origin.size() == own.size() && strncasecmp(origin.data(), own.data(), own.size()) == 0;
}

}  // namespace

bool fromOwnOrigin(const HttpRequest& request) {
    // The first header present decides; later ones are not consulted even when they would match.
    if (!request.fetchSite.empty())
        return request.fetchSite == "same-origin" || request.fetchSite == "none";
    if (!request.origin.empty()) return isOurs(request.origin, request);
    if (!request.referer.empty()) return isOurs(originOf(request.referer), request);
    return false;
}

}  // namespace web
