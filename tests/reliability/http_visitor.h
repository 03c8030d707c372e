#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/web/in_process_browser.h"

namespace reliability {

using webtest::Fields;
using webtest::urlEncode;

struct HttpAnswer {
    int status = 0;                              // 0: no answer (connection closed or timed out)
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    std::string header(const std::string& lowerName) const;
};

// A visitor of the catalogue over one kept-alive HTTP/1.1 connection to
// 127.0.0.1, as the page's script talks to the server: it keeps the session
// cookie and the page tokens of the last page it loaded, and a click posts
// the form and loads the page the answer redirects to.
class HttpVisitor {
  public:
    explicit HttpVisitor(int port, std::string forwardedFor = {});
    ~HttpVisitor();
    HttpVisitor(const HttpVisitor&) = delete;
    HttpVisitor& operator=(const HttpVisitor&) = delete;

    // One request; reconnects once when the server had closed the connection.
    HttpAnswer request(const std::string& method, const std::string& target,
                       const std::string& body = {}, const std::string& contentType = {},
                       const std::string& extraHeaders = {});

    // Loads the current page and remembers its tokens and messages.
    HttpAnswer loadPage();
    // Posts an event of the last page with these control values, then
    // loads the page. Returns the answer to the post.
    HttpAnswer click(const std::string& control, const Fields& values = {},
                     const std::string& argument = {});
    // Posts the fields as they are (no tokens added).
    HttpAnswer post(const Fields& fields);
    HttpAnswer postRaw(const std::string& body,
                       const std::string& contentType = "application/x-www-form-urlencoded");

    Fields tokens() const { return {{"_page", page_}, {"_render", render_}}; }
    const std::string& html() const { return html_; }
    // Texts of the message boxes and notifications of the last page.
    const std::vector<std::string>& messages() const { return messages_; }
    const std::string& cookie() const { return cookie_; }
    void setCookie(std::string cookie) { cookie_ = std::move(cookie); }
    // The Host header ("127.0.0.1:<port>" unless set) and header lines
    // ("Name: value\r\n") sent with every request from now on.
    void setHost(std::string host) { host_ = std::move(host); }
    void setHeaders(std::string lines) { headers_ = std::move(lines); }
    // Sec-Fetch-Site sent with every request unless the header lines name
    // their own: "same-origin" as a browser marks its requests from our own
    // pages; empty sends none.
    void setFetchSite(std::string value) { fetchSite_ = std::move(value); }

  private:
    bool connectSocket();
    void closeSocket();
    HttpAnswer exchange(const std::string& request, bool head);

    int port_;
    std::string forwardedFor_;
    std::string host_;
    std::string headers_;
    std::string fetchSite_ = "same-origin";
    int fd_ = -1;
    std::string pending_;  // bytes read past the last answer
    std::string cookie_;
    std::string html_;
    std::string page_, render_;
    std::vector<std::string> messages_;
};

// A socket connected to port on 127.0.0.1 whose reads give up after the
// timeout (0: never); -1 when nobody listens.
int connectLoopback(int port, int receiveTimeoutSeconds);

// A socket connected to port on 127.0.0.1 from source (another loopback
// address, so that it counts as another client); -1 when that fails.
int connectLoopbackFrom(const std::string& source, int port);

// Sends bytes as they are on a new connection to 127.0.0.1 and returns
// everything the server sends until it closes ("" when it closes without
// a word; whatever came so far after 30 seconds of silence: longer than
// the statement limit of 10 s, after which a request waiting behind a
// long statement is answered).
std::string sendRaw(int port, const std::string& bytes);

// The message texts of a page's queue (HTML entities decoded, <br> as LF).
std::vector<std::string> queuedMessages(const std::string& html);
// The value of a hidden or text input named name, "" when there is none.
std::string inputValue(const std::string& html, const std::string& name);

}  // namespace reliability
