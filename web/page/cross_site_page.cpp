#include "web/page/cross_site_page.h"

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
    html::escapeInto(response.body, target, html::Rule::Attribute);
    response.body += "\">";
    html::escapeInto(response.body, texts.crossSiteLink);
    response.body += "</a></p></body></html>\n";
    return response;
}

}  // namespace web
