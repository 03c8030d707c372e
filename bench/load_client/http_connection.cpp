// The only file of the load client that includes Boost.Beast.
#include "bench/load_client/http_connection.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <optional>

#include "bench/load_client/gunzip.h"

namespace bench {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// The stream exists only while a connection is open; the buffer keeps bytes read past one answer
// for the next read on the same connection.
struct HttpConnection::Impl {
    net::io_context& io;
    std::string host;
    unsigned short port;
    std::optional<beast::tcp_stream> stream;
    beast::flat_buffer buffer;
    // The connection has carried an answer: the server may have closed it
    // since, which is worth one more try on a new one.
    bool used = false;
};

HttpConnection::HttpConnection(net::io_context& io, std::string host, unsigned short port)
    : impl_(std::make_unique<Impl>(Impl{io, std::move(host), port, std::nullopt, {}, false})) {}

HttpConnection::~HttpConnection() {
    close();
}

// Does nothing when no connection is open; otherwise drops the stream and resets buffer and used
// flag, so the next send connects anew. Shutdown errors are ignored because the socket is
// discarded anyway.
void HttpConnection::close() {
    if (!impl_->stream) return;
    beast::error_code ignored;
    impl_->stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
    impl_->stream->close();
    impl_->stream.reset();
    impl_->buffer.clear();
    impl_->used = false;
}

bool HttpConnection::isOpen() const {
    return impl_->stream.has_value();
}

net::awaitable<HttpReply> HttpConnection::send(const HttpCall& call) {
    const std::string hostHeader = impl_->host + ":" + std::to_string(impl_->port);
    // 11 is Beast's encoding of HTTP/1.1.
    http::request<http::string_body> request{http::string_to_verb(call.method), call.target, 11};
    request.set(http::field::host, hostHeader);
    request.set(http::field::user_agent, "catalogue_load");
    request.set(http::field::accept, "text/html,application/xhtml+xml,*/*;q=0.8");
    request.set(http::field::accept_encoding, "gzip, deflate");
    request.set(http::field::connection, "keep-alive");
    // As a browser marks the requests of a page to its own site.
    request.set("Sec-Fetch-Site", "same-origin");
    if (!call.cookie.empty()) request.set(http::field::cookie, call.cookie);
    // Only POST gets an Origin, a content type and a body; prepare_payload sets Content-Length
    // from the body.
    if (call.method == "POST") {
        request.set(http::field::origin, "http://" + hostHeader);
        request.set(http::field::content_type, call.contentType);
        request.body() = call.body;
        request.prepare_payload();
    }

    // Runs at most twice: a second attempt happens only after the first failed on a reused
    // connection.
    for (int attempt = 0;; ++attempt) {
        if (!impl_->stream) {
            impl_->stream.emplace(impl_->io);
            // The timeout set here covers the connect; it is set again before the write and read.
            impl_->stream->expires_after(kTimeout);
            co_await impl_->stream->async_connect(
                tcp::endpoint(net::ip::make_address(impl_->host), impl_->port), net::use_awaitable);
            impl_->stream->socket().set_option(tcp::no_delay(true));
        }
        // Only the first attempt on a connection that already carried an answer may be retried; a
        // failure on a fresh connection, or on the retry, is thrown to the caller.
        bool retry = impl_->used && attempt == 0;
        std::optional<http::response_parser<http::string_body>> parser;
        // A new parser for each attempt, so a half-read answer from a failed try is not carried
        // into the next.
        parser.emplace();
        // 256u << 20 is 268435456 bytes, a 256 MiB cap on one body.
        parser->body_limit(256u << 20);
        bool failed = false;
        try {
            impl_->stream->expires_after(kTimeout);
            co_await http::async_write(*impl_->stream, request, net::use_awaitable);
            co_await http::async_read(*impl_->stream, impl_->buffer, *parser, net::use_awaitable);
        } catch (const boost::system::system_error&) {
            if (!retry) throw;
            failed = true;
        }
        if (failed) {
            close();
            continue;
        }
        auto& response = parser->get();
        HttpReply reply;
        reply.status = static_cast<int>(response.result_int());
        reply.location = std::string(response[http::field::location]);
        reply.setCookie = std::string(response[http::field::set_cookie]);
        // wireBytes is the body size as received, before any decompression.
        reply.wireBytes = response.body().size();
        // Only a gzip Content-Encoding is decoded; any other body is passed on unchanged.
        if (response[http::field::content_encoding] == "gzip")
            reply.body = gunzip(response.body());
        else
            reply.body = std::move(response.body());
        impl_->used = true;
        // A server that does not keep the connection alive gets it closed here, so the next send
        // opens a new one directly.
        if (!response.keep_alive()) close();
        co_return reply;
    }
}

}  // namespace bench
