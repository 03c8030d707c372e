#pragma once

// Boost 1.74's awaitable.hpp uses std::exchange without including it.
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bench/load_client/http_connection.h"
#include "bench/load_client/page_form.h"

namespace bench {

// A click that did not end on the page it should: a wrong status, a page
// without its form, or the page of another control.
class ClickFailed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One visitor of the catalogue with a session of its own (its cookie) and a
// connection of its own. A click posts the form as the page's script does
// and fetches the page the answer redirects to.
class Visitor {
  public:
    Visitor(boost::asio::io_context& io, const std::string& host, unsigned short port);

    // Loads "/" (a new session when the visitor has none yet).
    boost::asio::awaitable<void> open();
    // Forgets the session: the next open() starts a new one.
    void forgetSession() { cookie_.clear(); }

    // Clicks control (with a grid's argument), posting the page's fields
    // with the changes given, then loads the page.
    boost::asio::awaitable<void> click(std::string_view control, std::string_view argument = {},
                                       const FormFields& changes = kNoChanges);

    const std::string& page() const { return page_; }
    bool shows(std::string_view text) const { return page_.find(text) != std::string::npos; }
    // Fails with ClickFailed unless the page shows text and queues no
    // message but one holding text.
    void expect(std::string_view text, std::string_view click) const;
    const std::string& cookie() const { return cookie_; }
    HttpConnection& connection() { return connection_; }

  private:
    void takeCookie(const HttpReply& reply);

    HttpConnection connection_;
    std::string cookie_;
    std::string page_;
};

}  // namespace bench
