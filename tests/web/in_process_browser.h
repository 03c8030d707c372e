/*
 * Lets tests drive an Application in-process, the way the page's script does. InProcessBrowser
 * builds each HttpRequest with a fixed host and its current cookie, origin, fetch site and peer
 * address, and keeps the cookie from any Set-Cookie. After a successful GET of the root it stores
 * the HTML and reads the _page and _render tokens from it; click sends these tokens along with an
 * event, an argument and values. urlEncode builds post bodies, and occurrences counts text in the
 * stored HTML.
 */
#pragma once

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "web/http/http_message.h"
#include "web/page/application.h"
#include "web/page/session.h"
#include "web/page/session_registry.h"

namespace webtest {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes every byte outside A-Z, a-z, 0-9 and - _ . ~, spaces included, so values decode
// back exactly. For example, ("a b", "ü") becomes a%20b=%C3%BC.
inline std::string urlEncode(const Fields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        for (const std::string* part : {&name, &value}) {
            for (unsigned char c : *part) {
                if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
                    out += static_cast<char>(c);
                } else {
                    // Four bytes: '%', two hex digits and the terminator.
                    char hex[4];
                    std::snprintf(hex, sizeof hex, "%%%02X", c);
                    out += hex;
                }
            }
            // '=' follows the name only, so an empty value still gives "name=".
            if (part == &name) out += '=';
        }
    }
    return out;
}

// Talks to an Application without a socket, the way the page's script
// does: keeps the session cookie and the tokens of the last page.
class InProcessBrowser {
  public:
    explicit InProcessBrowser(web::Application& app, bool secure = false)
        : app_(app), secure_(secure) {}

    web::HttpResponse get(const std::string& target = "/") {
        web::HttpResponse response = app_.handle(request("GET", target));
        remember(response);
        // Only a 200 answer for the root page replaces the HTML and tokens; any other answer keeps
        // the last page's state.
        if (target == "/" && response.status == 200) {
            html_ = response.body;
            page_ = token("_page");
            render_ = token("_render");
        }
        return response;
    }

    web::HttpResponse post(const Fields& fields, const std::string& target = "/") {
        web::HttpRequest r = request("POST", target);
        r.contentType = "application/x-www-form-urlencoded";
        r.body = urlEncode(fields);
        web::HttpResponse response = app_.handle(r);
        remember(response);
        return response;
    }

    // Clicks a control of the last page with these values, then loads
    // the page the redirect names.
    web::HttpResponse click(const std::string& control, const std::string& argument = {},
                            Fields values = {}) {
        Fields fields = tokens();
        fields.emplace_back("_ev", control);
        fields.emplace_back("_arg", argument);
        fields.insert(fields.end(), values.begin(), values.end());
        web::HttpResponse posted = post(fields);
        // After a 303 it always loads the root, whatever Location holds, and it still returns the
        // post's response.
        if (posted.status == 303) get("/");
        return posted;
    }

    // Both tokens are empty strings until a root page has been loaded.
    Fields tokens() const { return {{"_page", page_}, {"_render", render_}}; }
    const std::string& html() const { return html_; }
    const std::string& cookie() const { return cookie_; }
    // Drops the first four characters of the stored cookie pair; with no cookie yet, the id is
    // empty.
    std::string sessionId() const { return cookie_.empty() ? std::string() : cookie_.substr(4); }
    std::string origin;
    // As a browser marks the requests of our own pages.
    std::string fetchSite = "same-origin";
    std::string peer = "127.0.0.1";

  private:
    web::HttpRequest request(const std::string& method, const std::string& target) const {
        web::HttpRequest r;
        r.method = method;
        r.target = target;
        r.host = "localhost";
        r.cookie = cookie_;
        r.origin = origin;
        r.fetchSite = fetchSite;
        r.peerAddress = peer;
        r.secure = secure_;
        return r;
    }

    void remember(const web::HttpResponse& response) {
        // Keeps only the name=value pair before the first ';'. A response without Set-Cookie
        // leaves the old cookie in place.
        if (const std::string* set = response.header("Set-Cookie"))
            cookie_ = set->substr(0, set->find(';'));
    }

    std::string token(const std::string& name) const {
        std::smatch match;
        // Matches only a field written exactly as name="…" value="digits". A different attribute
        // order or a non-numeric value gives an empty token.
        std::regex pattern("name=\"" + name + "\" value=\"([0-9]+)\"");
        return std::regex_search(html_, match, pattern) ? match[1].str() : std::string();
    }

    web::Application& app_;
    bool secure_;
    std::string cookie_;
    std::string html_;
    std::string page_;
    std::string render_;
};

// How often text occurs in html.
inline int occurrences(const std::string& html, const std::string& text) {
    int count = 0;
    // The search resumes after each match, so overlapping matches are not counted: "aa" occurs
    // once in "aaa".
    for (std::size_t at = html.find(text); at != std::string::npos;
         at = html.find(text, at + text.size()))
        ++count;
    return count;
}

}  // namespace webtest
