/*
 * Finds and replaces response headers by name without regard to case, and builds short plain-text
 * answers.
 */
#include "web/http/http_message.h"

#include <strings.h>

namespace web {

// The first header whose name matches without regard to case gets the new value and keeps its
// spelling and place. Otherwise the header is appended, so a name set only through here appears
// once.
void HttpResponse::setHeader(std::string name, std::string value) {
    for (auto& header : headers) {
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0) {
            header.second = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

const std::string* HttpResponse::header(std::string_view name) const {
    for (const auto& header : headers)
        if (header.first.size() == name.size() &&
            strncasecmp(header.first.c_str(), name.data(), name.size()) == 0)
            return &header.second;
    return nullptr;
}

HttpResponse plainResponse(int status, std::string text) {
    HttpResponse response;
    response.status = status;
    response.setHeader("Content-Type", "text/plain; charset=utf-8");
    response.setHeader("Cache-Control", "no-store");
    response.body = std::move(text) + "\n";
    return response;
}

}  // namespace web
