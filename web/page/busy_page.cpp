/*
 * Builds the 503 page shown while the server takes no new visitor. The BusyReason overload picks
 * that reason's wording from pageTexts() and passes it to the text overload, which sets the status
 * and headers and writes an escaped heading and paragraph.
 */
#include "web/page/busy_page.h"

#include <algorithm>
#include <string>

#include "web/page/html_escape.h"
#include "web/page/page_texts.h"

namespace web {

HttpResponse busyPage(std::string_view reason, std::chrono::seconds retryAfter) {
    HttpResponse response;
    response.status = 503;
    response.setHeader("Content-Type", "text/html; charset=utf-8");
    response.setHeader("Cache-Control", "no-store");
    // Retry-After is never below one second, so a wait of 0s or less is sent as 1.
    response.setHeader("Retry-After", std::to_string(std::max<long long>(1, retryAfter.count())));
    const PageTexts& texts = pageTexts();
    response.body = ownPageStart(texts.busyHeading) + "<h1>";
    html::escapeInto(response.body, texts.busyHeading);
    response.body += "</h1><p>";
    html::escapeInto(response.body, reason);
    response.body += "</p></body></html>\n";
    return response;
}

HttpResponse busyPage(BusyReason reason, std::chrono::seconds retryAfter) {
    const PageTexts& texts = pageTexts();
    switch (reason) {
        case BusyReason::TooManyNewSessions:
            return busyPage(texts.tooManyNewSessions, retryAfter);
        case BusyReason::TooManySessions:
            return busyPage(texts.tooManySessions, retryAfter);
        case BusyReason::SessionBusy:
            return busyPage(texts.sessionBusy, retryAfter);
        case BusyReason::ServerFull:
            // ServerFull leaves the switch, so it and any value outside the named cases get the
            // server-full text.
            break;
    }
    return busyPage(texts.serverFull, retryAfter);
}

}  // namespace web
