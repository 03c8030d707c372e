/*
 * Plays one browser session. open fetches "/" with the current cookie and keeps the page in page_.
 * click posts the fields formFields reads from that page, requires a 303 and then calls open
 * again, and expect checks the page held afterwards. The cookie taken from each reply is sent with
 * every later request, which keeps the session.
 */
#include "bench/load_client/visitor.h"

namespace bench {

namespace net = boost::asio;

Visitor::Visitor(net::io_context& io, const std::string& host, unsigned short port)
    : connection_(io, host, port) {}

void Visitor::takeCookie(const HttpReply& reply) {
    if (reply.setCookie.empty()) return;
    // Only the name=value part before the first ';' is kept: "sid=ab; Path=/" gives "sid=ab". A
    // reply without Set-Cookie leaves the old cookie in place.
    cookie_ = reply.setCookie.substr(0, reply.setCookie.find(';'));
}

void Visitor::expect(std::string_view text, std::string_view click) const {
    if (!shows(text))
        throw ClickFailed(std::string(click) + ": the page does not show " + std::string(text));
    // The page reports errors in message boxes: any message but the one
    // expected fails the click.
    for (const std::string& message : queuedMessages(page_))
        if (message.find(text) == std::string::npos)
            throw ClickFailed(std::string(click) + ": " + message);
}

net::awaitable<void> Visitor::open() {
    // Named, not a temporary: g++ 12 destroys temporaries of a co_await
    // expression twice.
    HttpCall call{"GET", "/", cookie_, {}, {}};
    HttpReply reply = co_await connection_.send(call);
    takeCookie(reply);
    // The cookie is taken before the status check, so even a failing reply updates the session.
    if (reply.status != 200)
        throw ClickFailed("GET / answered " + std::to_string(reply.status) + ": " +
                          reply.body.substr(0, 200));
    page_ = std::move(reply.body);
    if (!shows("name=\"_render\"")) throw ClickFailed("GET / gave no page form");
}

net::awaitable<void> Visitor::click(std::string_view control, std::string_view argument,
                                    const FormFields& changes) {
    // Order matters: page fields come first, then _ev and _arg, then changes, so a change can
    // override even the event fields.
    FormFields fields = formFields(page_);
    setField(fields, "_ev", std::string(control));
    setField(fields, "_arg", std::string(argument));
    for (const auto& [name, value] : changes) setField(fields, name, value);
    HttpCall call{"POST", "/", cookie_, "application/x-www-form-urlencoded", urlEncoded(fields)};
    HttpReply reply = co_await connection_.send(call);
    takeCookie(reply);
    if (reply.status != 303)
        throw ClickFailed(std::string(control) + " answered " + std::to_string(reply.status));
    co_await open();
}

}  // namespace bench
