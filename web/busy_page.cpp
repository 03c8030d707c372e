/*
 * Builds the 503 answer of a busy server: no-store so no cache keeps it, a Retry-After header and
 * a fixed German page with the reason escaped into its paragraph.
 */
#include "web/busy_page.h"

#include <algorithm>
#include <string>

#include "web/html_escape.h"

namespace web {

HttpResponse busyPage(std::string_view reason, std::chrono::seconds retryAfter) {
    HttpResponse response;
    response.status = 503;
    response.setHeader("Content-Type", "text/html; charset=utf-8");
    response.setHeader("Cache-Control", "no-store");
    // Clamped to at least 1, so a zero or negative wait still sends "1".
    response.setHeader("Retry-After", std::to_string(std::max<long long>(1, retryAfter.count())));
    response.body =
        "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">"
        "<title>Bitte sp\u00e4ter noch einmal</title></head><body><h1>Bitte sp\u00e4ter noch "
        "einmal</h1><p>";
    // Escaped, so a reason containing markup shows as text.
    html::escapeInto(response.body, reason);
    response.body += "</p></body></html>\n";
    return response;
}

}  // namespace web
