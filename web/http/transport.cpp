/*
 * Serves HTTP/1.1 and HTTPS over Boost.Asio and Beast on a small set of I/O threads that share one
 * io_context. Each listener runs an accept loop that wraps every new socket in a Connection on its
 * own strand. The connection admits itself into the shared ConnectionTable and then loops: it
 * waits for bytes, reads the head, reads the body under a rate-based deadline, hands an
 * HttpRequest to the request handler and writes the reply the handler posts back. Shared carries
 * the limits, handler and table that every connection refers to, while Impl owns the io_context,
 * threads, acceptors and TLS contexts. The threads start with the first successful listener, and
 * stop() releases the work guard and stops io before it joins them.
 */
#include "web/http/transport.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "web/http/connection_table.h"
#include "web/http/security_headers.h"

namespace web {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

std::string peerAddressOf(const tcp::socket& socket) {
    boost::system::error_code error;
    auto endpoint = socket.remote_endpoint(error);
    if (error) return {};
    net::ip::address address = endpoint.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

// Copies the header fields the application reads into an HttpRequest; a field that is absent
// yields an empty string. The body is moved out, so the message is left without it.
HttpRequest toRequest(http::request<http::string_body>&& message, std::string peer, bool secure) {
    HttpRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    request.host = std::string(message[http::field::host]);
    request.cookie = std::string(message[http::field::cookie]);
    request.contentType = std::string(message[http::field::content_type]);
    request.origin = std::string(message[http::field::origin]);
    request.fetchSite = std::string(message["Sec-Fetch-Site"]);
    request.referer = std::string(message[http::field::referer]);
    request.acceptEncoding = std::string(message[http::field::accept_encoding]);
    request.ifNoneMatch = std::string(message[http::field::if_none_match]);
    // Several X-Forwarded-For lines are joined with commas in their order, so "a" then "b, c" give
    // "a,b, c", which the trusted-proxy walk reads as one list.
    auto [first, last] = message.equal_range("X-Forwarded-For");
    for (auto field = first; field != last; ++field) {
        if (!request.forwardedFor.empty()) request.forwardedFor += ',';
        request.forwardedFor += std::string(field->value());
    }
    request.forwardedProto = std::string(message["X-Forwarded-Proto"]);
    // The mere presence of any of these fields marks the request as forwarded, even with an empty
    // value; the trusted-proxy check uses this flag to spot forwarders nobody named.
    for (std::string_view name :
         {"X-Forwarded-For", "X-Forwarded-Proto", "X-Forwarded-Host", "Forwarded", "X-Real-IP"})
        if (message.find(name) != message.end()) request.forwarded = true;
    request.body = std::move(message.body());
    request.peerAddress = std::move(peer);
    request.secure = secure;
    return request;
}

// Loads the certificate, its key and the chain; returns why it cannot.
std::string loadCertificates(ssl::context& context, const std::filesystem::path& folder) {
    // cert.pem and key.pem must both be present; root.pem is optional and only adds chain
    // certificates. use_certificate_chain_file also accepts intermediates placed after the leaf in
    // cert.pem.
    std::filesystem::path cert = folder / "cert.pem", key = folder / "key.pem",
                          root = folder / "root.pem";
    for (const auto& file : {cert, key})
        if (!std::filesystem::is_regular_file(file))
            return "HTTPS: certificate file " + file.string() + " is missing";
    boost::system::error_code error;
    context.use_certificate_chain_file(cert.string(), error);
    if (error) return "HTTPS: " + cert.string() + " cannot be used: " + error.message();
    context.use_private_key_file(key.string(), ssl::context::pem, error);
    if (error) return "HTTPS: " + key.string() + " cannot be used: " + error.message();
    // Fails when the loaded private key does not match the public key of the loaded certificate,
    // so a mismatched pair is refused before any socket is bound.
    if (SSL_CTX_check_private_key(context.native_handle()) != 1)
        return "HTTPS: " + key.string() + " does not belong to " + cert.string();
    if (!std::filesystem::exists(root)) return {};
    // If the file cannot be opened the BIO is null, the loop never runs, and the count of zero
    // reports the file as holding no certificate.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(root.string().c_str(), "r"),
                                                  &BIO_free);
    int count = 0;
    // Reads PEM certificates one after another until none is left; each one is appended to the
    // chain the server sends after its own certificate.
    while (bio) {
        X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
        if (!certificate) break;
        SSL_CTX_add_extra_chain_cert(context.native_handle(), certificate);  // takes ownership
        ++count;
    }
    if (count == 0) return "HTTPS: " + root.string() + " holds no certificate";
    return {};
}

// What every connection of a transport shares.
struct Shared {
    // table is initialised from limits, which works only because limits is declared, and so
    // constructed, before table.
    Shared(TransportLimits l, RequestHandler h)
        : limits(std::move(l)),
          handler(std::move(h)),
          table(limits.maxConnections, limits.maxConnectionsPerClient, limits.unlimitedClient) {}

    TransportLimits limits;
    RequestHandler handler;
    ConnectionTable table;
};

}  // namespace

struct Transport::Impl {
    Shared shared;  // outlives the connections, which die with io
    // At least one thread; the same number is passed to io_context as its concurrency hint.
    int ioThreads;
    net::io_context io;
    // Keeps io.run() from returning while no operation is pending; stop() resets it so that the
    // threads can finish.
    std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
    std::vector<std::thread> threads;
    // Each acceptor sits behind a unique_ptr because its accept loop keeps a reference to it; when
    // the vector grows it moves the pointers, not the acceptors.
    std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
    // Holds each HTTPS listener's context for the transport's lifetime, since every TLS stream is
    // built on a reference to it.
    std::vector<std::shared_ptr<ssl::context>> tlsContexts;

    Impl(TransportLimits l, RequestHandler h, int n)
        : shared(std::move(l), std::move(h)), ioThreads(n < 1 ? 1 : n), io(ioThreads) {}

    void runThreads() {
        // Threads start once, on the first listener; later listeners only add acceptors to the
        // running io_context.
        if (!threads.empty()) return;
        work.emplace(net::make_work_guard(io));
        for (int i = 0; i < ioThreads; ++i) threads.emplace_back([this] { io.run(); });
    }

    Listening listen(const std::string& address, int port, std::shared_ptr<ssl::context> tls);
    void accept(tcp::acceptor& acceptor, std::shared_ptr<ssl::context> tls);
};

namespace {

// One accepted connection: reads a request within the limits, hands it to
// the request handler, writes the answer and waits for the next request.
template <bool Tls>
class Connection : public std::enable_shared_from_this<Connection<Tls>> {
  public:
    using Stream = std::conditional_t<Tls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

    // peer_ is read from the socket before stream_ takes the socket over, which depends on peer_
    // being declared ahead of stream_. For TLS the pack carries the ssl::context the stream is
    // built on; for plain HTTP it is empty.
    template <class... Args>
    Connection(Shared& transport, tcp::socket&& socket, Args&&... tls)
        : transport_(transport),
          peer_(peerAddressOf(socket)),
          stream_(std::move(socket), std::forward<Args>(tls)...) {}
    // An id of 0 means the table never took the connection, so there is nothing to remove. The
    // entry goes when the last handler holding the connection has finished.
    ~Connection() {
        if (id_ != 0) transport_.table.remove(id_);
    }

    // Takes the connection into the table and serves it; closes it at once
    // when its client may hold no further connection.
    void admit() {
        // The table's close callback holds only a weak pointer, so the table never keeps a
        // finished connection alive. When called, it posts close() onto the connection's executor
        // instead of touching the socket from the caller's thread. An id of 0 means the table
        // refused the connection, which is then closed and dropped.
        std::weak_ptr<Connection> weak = this->shared_from_this();
        id_ = transport_.table.admit(peer_, [weak] {
            if (auto self = weak.lock())
                net::post(self->stream_.get_executor(), [self] { self->close(); });
        });
        if (id_ == 0) return close();
        // On the connection's strand, where a close for room runs too.
        net::dispatch(stream_.get_executor(), [self = this->shared_from_this()] { self->start(); });
    }

  private:
    void start() {
        if constexpr (Tls) {
            // The TLS handshake gets the same deadline as a request head. A failed or timed-out
            // handshake drops the connection, because no handler holds it any more.
            tcp().expires_after(transport_.limits.requestHeadTimeout);
            stream_.async_handshake(ssl::stream_base::server,
                                    [self = this->shared_from_this()](beast::error_code error) {
                                        if (!error) self->waitForRequest();
                                    });
        } else {
            waitForRequest();
        }
    }

    beast::tcp_stream& tcp() { return beast::get_lowest_layer(stream_); }

    void waitForRequest() {
        // A parser serves one message, so each request gets a new one, with the header and body
        // limits set before any byte is parsed.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(transport_.limits.headerLimit));
        parser_->body_limit(transport_.limits.bodyLimit);
        // Until its request is read whole the connection may be closed for
        // room: a client trickling requests holds nothing others need.
        transport_.table.idle(id_);
        // When bytes of a pipelined request already sit in the buffer, the head is read at once
        // instead of waiting for new data under the idle timeout.
        if (buffer_.size() > 0) return readRequest();
        // The idle timeout covers only the wait for the first byte of the next request; any error,
        // a timeout included, closes the connection.
        tcp().expires_after(transport_.limits.idleTimeout);
        stream_.async_read_some(
            buffer_.prepare(4096),
            [self = this->shared_from_this()](beast::error_code error, std::size_t bytes) {
                if (error) return self->close();
                self->buffer_.commit(bytes);
                self->readRequest();
            });
    }

    void readRequest() {
        // From its first byte, the head must be complete within requestHeadTimeout.
        tcp().expires_after(transport_.limits.requestHeadTimeout);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                self->readBody(error);
            });
    }

    // The body must come at the minimal rate for the length it declares.
    void readBody(beast::error_code error) {
        // A request without a body is complete after its head. Errors go to onRead, which maps
        // them to answers.
        if (error || parser_->is_done()) return onRead(error);
        const TransportLimits& limits = transport_.limits;
        // Without a Content-Length (a chunked body) the body limit is assumed. With the defaults,
        // a 1,048,576-byte body at 4096 bytes per second gets 256,000 ms on top of the 10 s head
        // timeout. The max keeps a rate of 0 from dividing by zero.
        std::uint64_t length = parser_->content_length().value_or(limits.bodyLimit);
        auto allowance = std::chrono::milliseconds(
            length * 1000 / std::max<std::size_t>(1, limits.minimalBodyRate));
        tcp().expires_after(limits.requestHeadTimeout + allowance);
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                             self->onRead(error);
                         });
    }

    void onRead(beast::error_code error) {
        // Oversized parts get their own status codes, and other Beast HTTP parse errors give 400.
        // end_of_stream and partial_message (the client went away), and errors of other categories
        // such as timeouts and resets, close the connection without an answer.
        if (error == http::error::body_limit) return fail(413, "Payload Too Large");
        if (error == http::error::header_limit) return fail(431, "Request Header Fields Too Large");
        if (error &&
            error.category() == http::make_error_code(http::error::bad_target).category() &&
            error != http::error::end_of_stream && error != http::error::partial_message)
            return fail(400, "Bad Request");
        if (error) return close();

        // Read whole: from here until its answer is written it stays.
        transport_.table.busy(id_);
        // release() moves the message out of the parser. Keep-alive, HEAD and version are saved
        // here because the message itself goes to the handler.
        http::request<http::string_body> message = parser_->release();
        keepAlive_ = message.keep_alive();
        head_ = message.method() == http::verb::head;
        version_ = message.version();
        // No deadline runs while the handler works, however long it takes.
        tcp().expires_never();
        auto self = this->shared_from_this();
        // The Reply may run on any thread, so it posts the write back onto the connection's
        // strand. Capturing self keeps the connection alive until the answer is written.
        transport_.handler(toRequest(std::move(message), peer_, Tls),
                           [self](HttpResponse response) {
                               net::post(self->stream_.get_executor(),
                                         [self, response = std::move(response)]() mutable {
                                             self->write(std::move(response));
                                         });
                           });
    }

    void fail(int status, const char* text) {
        // Marked busy so the connection is not evicted while the error is written. With keep-alive
        // off, the connection shuts down after the error instead of reading on. version_ keeps the
        // last request's value, which is 11 on a first request.
        transport_.table.busy(id_);
        keepAlive_ = false;
        head_ = false;
        HttpResponse response = plainResponse(status, text);
        addSecurityHeaders(response);
        write(std::move(response));
    }

    void write(HttpResponse answer) {
        // response_ is a member because async_write needs the message alive until it completes;
        // resetting it drops the previous answer's fields.
        response_ = {};
        response_.version(version_);
        response_.result(static_cast<unsigned>(answer.status));
        // set replaces a field of the same name, so for a name repeated in answer.headers only the
        // last value is sent.
        for (auto& [name, value] : answer.headers) response_.set(name, value);
        response_.body() = std::move(answer.body);
        response_.keep_alive(keepAlive_);
        response_.prepare_payload();
        // prepare_payload has already set Content-Length from the body, so a HEAD answer announces
        // the GET length but carries no bytes.
        if (head_) response_.body().clear();  // Content-Length stays
        tcp().expires_after(transport_.limits.writeTimeout);
        http::async_write(stream_, response_,
                          [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                              if (error) return self->close();
                              // After a kept-alive answer the loop starts over with any bytes left
                              // in buffer_; otherwise the connection shuts down.
                              if (!self->keepAlive_) return self->shutdown();
                              self->waitForRequest();
                          });
    }

    void shutdown() {
        if constexpr (Tls) {
            // TLS sends close_notify, bounded by five seconds, then closes whatever the outcome.
            // Plain TCP only half-closes the sending side; the socket closes when the connection
            // is destroyed.
            tcp().expires_after(std::chrono::seconds(5));
            stream_.async_shutdown(
                [self = this->shared_from_this()](beast::error_code) { self->close(); });
        } else {
            beast::error_code ignored;
            tcp().socket().shutdown(tcp::socket::shutdown_send, ignored);
        }
    }

    void close() {
        // Errors are ignored. Pending operations on the socket finish with errors, and their
        // handlers release the last references.
        beast::error_code ignored;
        tcp().socket().close(ignored);
    }

    Shared& transport_;
    // 0 while the table has not taken the connection, or after it refused it.
    ConnectionTable::Id id_ = 0;
    std::string peer_;
    Stream stream_;
    // Lives across requests: bytes read past the end of one request are the start of the next.
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::string_body> response_;
    bool keepAlive_ = false;
    bool head_ = false;
    // HTTP version as major*10+minor, so 11 means 1.1; it holds that value until a request sets
    // it.
    unsigned version_ = 11;
};

}  // namespace

Listening Transport::Impl::listen(const std::string& address, int port,
                                  std::shared_ptr<ssl::context> tls) {
    const char* kind = tls ? "HTTPS" : "HTTP";
    // Port 0 passes this check and lets the system choose the port.
    if (port < 0 || port > 65535)
        return {0, std::string(kind) + " port " + std::to_string(port) + " is outside 1 to 65535"};
    boost::system::error_code error;
    auto acceptor = std::make_unique<tcp::acceptor>(io);
    tcp::endpoint endpoint;
    if (address.empty()) {
        // All addresses, IPv6 and IPv4 alike where the machine has IPv6.
        acceptor->open(tcp::v6(), error);
        // Turning v6_only off lets the IPv6 socket take IPv4 clients too. If opening the socket or
        // setting this option fails, a fresh acceptor is opened for IPv4 only, and error then
        // reflects that attempt.
        if (!error) acceptor->set_option(net::ip::v6_only(false), error);
        if (error) {
            acceptor = std::make_unique<tcp::acceptor>(io);
            acceptor->open(tcp::v4(), error);
            endpoint = tcp::endpoint(tcp::v4(), static_cast<unsigned short>(port));
        } else {
            endpoint = tcp::endpoint(tcp::v6(), static_cast<unsigned short>(port));
        }
    } else {
        // A given address must be a literal IPv4 or IPv6 address; host names are refused.
        net::ip::address ip = net::ip::make_address(address, error);
        if (error) return {0, std::string(kind) + ": " + address + " is no IP address"};
        endpoint = tcp::endpoint(ip, static_cast<unsigned short>(port));
        acceptor->open(endpoint.protocol(), error);
    }
    // Each step runs only if the previous one succeeded, so error holds the first failure.
    // reuse_address lets a restarted server bind the port while old connections still linger.
    if (!error) acceptor->set_option(net::socket_base::reuse_address(true), error);
    if (!error) acceptor->bind(endpoint, error);
    if (!error) acceptor->listen(net::socket_base::max_listen_connections, error);
    tcp::endpoint bound;
    // The bound endpoint reports the port the system chose when 0 was asked for.
    if (!error) bound = acceptor->local_endpoint(error);
    if (error)
        return {0, std::string(kind) + " listener on port " + std::to_string(port) + ": " +
                       error.message()};
    // The accept loop is armed before the acceptor moves into the vector. The loop refers to the
    // acceptor object, which the unique_ptr keeps in place.
    accept(*acceptor, tls);
    acceptors.push_back(std::move(acceptor));
    if (tls) tlsContexts.push_back(std::move(tls));
    runThreads();
    return {bound.port(), {}};
}

// Each accepted socket gets a new strand, so the handlers of one connection never run at the same
// time, while different connections spread over the threads.
void Transport::Impl::accept(tcp::acceptor& acceptor, std::shared_ptr<ssl::context> tls) {
    acceptor.async_accept(
        net::make_strand(io), [this, &acceptor, tls](beast::error_code error, tcp::socket socket) {
            // operation_aborted or a closed acceptor means stop() has closed it, and the loop
            // ends.
            if (error == net::error::operation_aborted || !acceptor.is_open()) return;
            if (!error) {
                if (tls)
                    std::make_shared<Connection<true>>(shared, std::move(socket), *tls)->admit();
                else
                    std::make_shared<Connection<false>>(shared, std::move(socket))->admit();
                // The next accept is armed right after the connection is admitted.
                return accept(acceptor, tls);
            }
            // Out of descriptors: the longest idle connection gives its own
            // up. Either way the next try waits a moment, so that an accept
            // that keeps failing never spins.
            auto pause = std::chrono::milliseconds(50);
            // When descriptors run out, the table may close its longest idle connection. The retry
            // then comes after 5 ms if one was closed and after 100 ms if none was; other errors
            // retry after 50 ms.
            if (error == net::error::no_descriptors ||
                error == boost::system::errc::too_many_files_open_in_system)
                pause = std::chrono::milliseconds(shared.table.closeLongestIdle() ? 5 : 100);
            // The timer captures its own shared_ptr, so it lives until its handler runs.
            auto timer = std::make_shared<net::steady_timer>(io, pause);
            timer->async_wait(
                [this, &acceptor, tls, timer](beast::error_code) { accept(acceptor, tls); });
        });
}

Transport::Transport(TransportLimits limits, RequestHandler handler, int ioThreads)
    : impl_(std::make_unique<Impl>(limits, std::move(handler), ioThreads)) {}

Transport::~Transport() {
    stop();
}

Listening Transport::listenHttp(const std::string& address, int port) {
    return impl_->listen(address, port, nullptr);
}

Listening Transport::listenHttps(const std::string& address, int port,
                                 const std::filesystem::path& certificateFolder) {
    auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
    // Allows only TLS 1.2 and later, and turns off TLS compression.
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                         ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                         ssl::context::no_tlsv1_1 | ssl::context::no_compression |
                         ssl::context::single_dh_use);
    std::string error = loadCertificates(*context, certificateFolder);
    // Certificate problems are reported before any port is bound.
    if (!error.empty()) return {0, error};
    return impl_->listen(address, port, std::move(context));
}

void Transport::stop() {
    if (!impl_) return;
    // Order matters: releasing the work guard and stopping io make run() return, so the joins
    // finish. The acceptors close afterwards, when no thread runs their handlers. A second call
    // finds no threads to join.
    impl_->work.reset();
    impl_->io.stop();
    for (auto& thread : impl_->threads)
        if (thread.joinable()) thread.join();
    impl_->threads.clear();
    for (auto& acceptor : impl_->acceptors) {
        boost::system::error_code ignored;
        acceptor->close(ignored);
    }
}

}  // namespace web
