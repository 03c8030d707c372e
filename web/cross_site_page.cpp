/*
 * Builds a short German HTML page for a visitor who arrived from another website, offering a link
 * onward to the target; the target is the only variable part.
 */
#include "web/cross_site_page.h"

#include <string>

#include "web/html_escape.h"

namespace web {

HttpResponse crossSitePage(std::string_view target) {
    HttpResponse response;
    response.setHeader("Content-Type", "text/html; charset=utf-8");
    response.setHeader("Cache-Control", "no-store");
    response.body =
        "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">"
        "<title>Weiter zum Katalog</title></head><body><p>Sie kommen von einer anderen "
        "Website.</p><p><a href=\"";
    // The target is escaped under the attribute rule so that its text stays inside the quoted href
    // value.
    html::escapeInto(response.body, target, html::Rule::Attribute);
    response.body += "\">Weiter zum Katalog</a></p></body></html>\n";
    return response;
}

}  // namespace web
