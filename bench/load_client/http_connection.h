#pragma once

// Boost 1.74's awaitable.hpp uses std::exchange without including it.
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>
#include <string>

namespace bench {

// One request as a browser would send it on a kept-alive connection.
struct HttpCall {
    std::string method = "GET";
    std::string target = "/";
    std::string cookie;
    std::string contentType;
    std::string body;
};

// The parts of an answer the visitors look at; the body is decompressed.
struct HttpReply {
    int status = 0;
    std::string location;
    std::string setCookie;
    std::string body;
    std::size_t wireBytes = 0;  // body bytes as sent (compressed)
};

// A kept-alive HTTP/1.1 connection to one server on this machine. It asks
// for gzip as a browser does and opens a new connection when the server
// has closed the old one.
class HttpConnection {
  public:
    HttpConnection(boost::asio::io_context& io, std::string host, unsigned short port);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    boost::asio::awaitable<HttpReply> send(const HttpCall& call);
    void close();
    bool isOpen() const;

    // A request with no answer for this long fails.
    static constexpr std::chrono::seconds kTimeout{180};

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bench
