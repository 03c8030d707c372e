// The real listeners on loopback: pages over HTTP and HTTPS, start-up
// errors, malformed and oversized requests, and idle or trickling clients
// that must not hold on to the server.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cstdlib>
#include <future>
#include <thread>

#include "common/utf16_log_file.h"
#include "tests/support/temp_folder.h"
#include "tests/web/recording_events.h"
#include "tests/web/test_pages.h"
#include "web/http/worker_pool.h"
#include "web/page/server.h"

namespace webtest {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

// A server on loopback with the test pages and short limits, on ports the
// system chooses unless the settings name others.
struct LiveServer {
    // The settings are copied into the member first, so bindAddress is forced to loopback whatever
    // the caller passed. The server is built in the body, after every member it receives has been
    // initialised.
    explicit LiveServer(web::ServerSettings s = {}) : settings(std::move(s)) {
        settings.bindAddress = "127.0.0.1";
        server = std::make_unique<web::Server>(
            settings, events,
            [](web::Session& session) { return std::make_unique<TestMainForm>(session); },
            frameworkLog, sessionLog);
    }

    // Members are initialised in declaration order, so the folder exists before the two logs that
    // write into it. They are destroyed in reverse, so server goes first while events and both
    // logs are still alive.
    testsupport::TempFolder folder;
    common::Utf16LogFile frameworkLog{folder / "framework.log"};
    common::Utf16LogFile sessionLog{folder / "session.log"};
    RecordingEvents events;
    web::ServerSettings settings;
    std::unique_ptr<web::Server> server;

    // The ports listened on, once started.
    int httpPort() const { return server->httpPort(); }
    int httpsPort() const { return server->httpsPort(); }
};

// Turns off the HTTPS listener so the test needs no certificate folder.
web::ServerSettings httpOnly() {
    web::ServerSettings settings;
    settings.httpsEnabled = false;
    return settings;
}

// Opens a fresh connection for one HTTP/1.1 request and reads a single response. An empty
// acceptEncoding sends no Accept-Encoding header at all.
http::response<http::string_body> get(int port, const std::string& target,
                                      const std::string& acceptEncoding = "",
                                      http::verb verb = http::verb::get) {
    net::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(
        tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    http::request<http::empty_body> request(verb, target, 11);
    request.set(http::field::host, "127.0.0.1");
    if (!acceptEncoding.empty()) request.set(http::field::accept_encoding, acceptEncoding);
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // A HEAD answer states a Content-Length but carries no body. skip(true) keeps the parser from
    // waiting for those bytes.
    if (verb == http::verb::head) parser.skip(true);
    http::read(stream, buffer, parser);
    return parser.release();
}

// A plain socket that gives up reading after ten seconds.
struct RawClient {
    // With a source given, the socket is bound to that local address on a system-chosen port
    // before connecting, so the server sees it as a client other than 127.0.0.1.
    explicit RawClient(int port, const char* source = nullptr) : socket(io) {
        if (source) {
            socket.open(tcp::v4());
            socket.bind(tcp::endpoint(net::ip::make_address(source), 0));
        }
        socket.connect(
            tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
        // SO_RCVTIMEO makes a blocking recv fail with EAGAIN or EWOULDBLOCK after ten seconds.
        timeval timeout{10, 0};
        setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    void send(const std::string& bytes) { net::write(socket, net::buffer(bytes)); }
    // The server closed the connection (nothing was sent on it before).
    bool closedByServer() {
        char byte;
        // With MSG_PEEK and MSG_DONTWAIT, recv returns 0 only on an orderly close. An open, quiet
        // socket gives -1 and waiting data gives a positive count, and both yield false. Nothing
        // is consumed.
        return ::recv(socket.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    }
    // Everything until the server closes: "" when it closed without a word,
    // "timeout" when it kept the connection open.
    std::string readToEnd() {
        std::string all;
        char chunk[4096];
        for (;;) {
            ssize_t n = ::recv(socket.native_handle(), chunk, sizeof chunk, 0);
            if (n > 0) {
                all.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            // Only the receive time-out becomes "timeout". A return of 0 (closed) or any other
            // error hands back what was read so far.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return "timeout";
            return all;
        }
    }
    net::io_context io;
    tcp::socket socket;
};

TEST(ServerTransport, ServesPagesCompressedAndAnswersHead) {
    LiveServer live(httpOnly());
    // start returns the listener errors, and an empty list means every enabled listener is up.
    ASSERT_TRUE(live.server->start().empty());
    auto page = get(live.httpPort(), "/", "gzip");
    EXPECT_EQ(page.result_int(), 200);
    EXPECT_EQ(page[http::field::content_encoding], "gzip");
    // These are the two bytes every gzip stream begins with, so the body really is compressed, not
    // just labelled.
    EXPECT_EQ(page.body().substr(0, 2), "\x1f\x8b");
    EXPECT_NE(page[http::field::set_cookie].find("HttpOnly"), std::string::npos);
    EXPECT_EQ(page["X-Content-Type-Options"], "nosniff");

    auto plain = get(live.httpPort(), "/");
    EXPECT_NE(plain.body().find("<!DOCTYPE html>"), std::string::npos);
    auto head = get(live.httpPort(), "/", "", http::verb::head);
    EXPECT_EQ(head.result_int(), 200);
    EXPECT_TRUE(head.body().empty());
    // The HEAD answer gives the length the GET body would have, while its own body stays empty.
    EXPECT_NE(head[http::field::content_length], "0");
}

TEST(ServerTransport, ReportsListenersThatCannotStartAndKeepsTheOthers) {
    net::io_context io;
    // Holding a loopback port open makes the server's HTTP listener fail to bind to it.
    tcp::acceptor holder(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    int busyPort = holder.local_endpoint().port();

    web::ServerSettings settings;
    settings.httpPort = busyPort;
    settings.httpsPort = 0;
    LiveServer busy(settings);
    // The server built in the constructor still has the old folder, so it is replaced, never
    // started, by one made from the changed settings.
    busy.settings.certificateFolder = busy.folder.path();  // holds no certificate
    busy.server = std::make_unique<web::Server>(
        busy.settings, busy.events,
        [](web::Session& s) { return std::make_unique<TestMainForm>(s); }, busy.frameworkLog,
        busy.sessionLog);
    std::vector<std::string> errors = busy.server->start();
    // HTTP comes first, then HTTPS: the busy port, then the certificate absent from the empty
    // folder.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("port " + std::to_string(busyPort)), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("cert.pem is missing"), std::string::npos) << errors[1];

    web::ServerSettings outOfRange = httpOnly();
    // 66554 lies above 65535, the largest TCP port.
    outOfRange.httpPort = 66554;
    LiveServer wrong(outOfRange);
    errors = wrong.server->start();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "HTTP port 66554 is outside 1 to 65535");

    // HTTP keeps running when only HTTPS fails.
    web::ServerSettings mixed;
    // HTTPS stays enabled here with no certificate folder set, and both ports are chosen by the
    // system.
    mixed.httpsPort = 0;
    LiveServer half(mixed);
    errors = half.server->start();
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(get(half.httpPort(), "/").result_int(), 200);
}

TEST(ServerTransport, ServesHttpsWithTheCertificateFolder) {
    testsupport::TempFolder certificates;
    // Generates a self-signed P-256 certificate for CN=localhost, valid one day, with an
    // unencrypted key. root.pem below is a copy of the same certificate.
    std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
        "-subj /CN=localhost -keyout " +
        (certificates / "key.pem").string() + " -out " + (certificates / "cert.pem").string() +
        " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    testsupport::writeFile(certificates / "root.pem",
                           testsupport::readFile(certificates / "cert.pem"));

    web::ServerSettings settings;
    settings.httpsPort = 0;
    settings.certificateFolder = certificates.path();
    LiveServer live(settings);
    ASSERT_TRUE(live.server->start().empty());

    net::io_context io;
    ssl::context context(ssl::context::tls_client);
    // The certificate is self-signed, so the client skips verification; only the server side is
    // under test.
    context.set_verify_mode(ssl::verify_none);
    beast::ssl_stream<beast::tcp_stream> stream(io, context);
    beast::get_lowest_layer(stream).connect(tcp::endpoint(
        net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(live.httpsPort())));
    stream.handshake(ssl::stream_base::client);
    http::request<http::empty_body> request(http::verb::get, "/", 11);
    request.set(http::field::host, "localhost");
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> page;
    http::read(stream, buffer, page);
    EXPECT_EQ(page.result_int(), 200);
    EXPECT_NE(page[http::field::set_cookie].find("; Secure"), std::string::npos);
    EXPECT_EQ(page["Strict-Transport-Security"], "max-age=31536000");

    // The session's id is not accepted over plain HTTP: a new session begins.
    std::string cookie(page[http::field::set_cookie].substr(0, 36));
    net::io_context plainIo;
    beast::tcp_stream plain(plainIo);
    plain.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"),
                                static_cast<unsigned short>(live.httpPort())));
    // The same request is sent again with the HTTPS session's cookie added, this time over a plain
    // connection.
    request.set(http::field::cookie, cookie);
    http::write(plain, request);
    http::response<http::string_body> overHttp;
    http::read(plain, buffer, overHttp);
    EXPECT_EQ(overHttp.result_int(), 200);
    EXPECT_NE(overHttp[http::field::set_cookie].substr(0, 36), "") << "a new session";
    EXPECT_NE(overHttp[http::field::set_cookie].substr(0, 36), cookie);
    // Strict-Transport-Security belongs only to HTTPS answers.
    EXPECT_EQ(overHttp.count("Strict-Transport-Security"), 0u);

    // A key that does not belong to the certificate is refused.
    testsupport::TempFolder mismatched;
    // The folder gets the earlier certificate but a newly generated key, so the two do not match.
    testsupport::writeFile(mismatched / "cert.pem",
                           testsupport::readFile(certificates / "cert.pem"));
    std::string otherKey =
        "openssl genpkey -algorithm ec -pkeyopt ec_paramgen_curve:prime256v1 -out " +
        (mismatched / "key.pem").string() + " 2>/dev/null";
    ASSERT_EQ(std::system(otherKey.c_str()), 0);
    web::ServerSettings wrongKey;
    wrongKey.httpsPort = 0;
    wrongKey.certificateFolder = mismatched.path();
    LiveServer refused(wrongKey);
    std::vector<std::string> errors = refused.server->start();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("key.pem"), std::string::npos) << errors[0];
}

TEST(ServerTransport, MalformedAndOversizedRequestsAreRefused) {
    web::ServerSettings settings = httpOnly();
    // Bodies above 1024 bytes are refused, so the 5000-byte POST below gets 413.
    settings.limits.bodyLimit = 1024;
    LiveServer live(settings);
    ASSERT_TRUE(live.server->start().empty());
    int port = live.httpPort();

    RawClient garbage(port);
    garbage.send("NOT HTTP AT ALL\r\n\r\n");
    // The first 12 characters of the answer are the version and status code, e.g. "HTTP/1.1 400".
    EXPECT_EQ(garbage.readToEnd().substr(0, 12), "HTTP/1.1 400");

    RawClient bigHeader(port);
    // The head holds one header line of 20000 bytes.
    bigHeader.send("GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n");
    EXPECT_EQ(bigHeader.readToEnd().substr(0, 12), "HTTP/1.1 431");

    RawClient bigBody(port);
    bigBody.send(
        "POST / HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 5000\r\n\r\n" +
        std::string(5000, 'a'));
    EXPECT_EQ(bigBody.readToEnd().substr(0, 12), "HTTP/1.1 413");

    EXPECT_EQ(get(port, "/").result_int(), 200) << "the server goes on";
}

TEST(ServerTransport, IdleAndTricklingClientsAreClosedAndDoNotBlockOthers) {
    web::ServerSettings settings = httpOnly();
    // Idle connections close after 500 ms, and a request head must be complete within 1500 ms.
    settings.limits.idleTimeout = std::chrono::milliseconds(500);
    settings.limits.requestHeadTimeout = std::chrono::milliseconds(1500);
    settings.limits.minimalBodyRate = 1000;
    LiveServer live(settings);
    ASSERT_TRUE(live.server->start().empty());
    int port = live.httpPort();

    std::vector<std::unique_ptr<RawClient>> idle;
    // Fifty connections that never send a byte.
    for (int i = 0; i < 50; ++i) idle.push_back(std::make_unique<RawClient>(port));
    // One trickles its head, one its body (1,000 bytes at 4 a second).
    RawClient tricklingHead(port), tricklingBody(port);
    // This head is complete at once; only its 1000 body bytes are trickled.
    tricklingBody.send(
        "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n\r\n");
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        // The text is 41 characters and the loop stops after 40, so i % request.size() never wraps
        // and the head's closing blank line is never sent. Only the server's head deadline can end
        // it.
        const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        // 40 rounds of 250 ms last about ten seconds, as long as RawClient waits. done cuts the
        // trickle short once the checks are over.
        for (std::size_t i = 0; i < 40 && !done; ++i) {
            boost::system::error_code error;
            // Write errors are caught in error rather than thrown, since the server is expected to
            // close these sockets while the thread still writes.
            net::write(tricklingHead.socket, net::buffer(request.substr(i % request.size(), 1)),
                       error);
            net::write(tricklingBody.socket, net::buffer("a", 1), error);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    });

    // This request is made while 50 idle and two trickling connections are open.
    EXPECT_EQ(get(port, "/").result_int(), 200) << "a fresh visitor is served meanwhile";
    EXPECT_EQ(idle.front()->readToEnd(), "") << "an idle connection is closed without an answer";
    EXPECT_NE(tricklingHead.readToEnd(), "timeout") << "the head deadline ends a trickling head";
    EXPECT_NE(tricklingBody.readToEnd(), "timeout") << "a body below the minimal rate ends too";
    // done stops the writer before join, so join does not wait out the remaining rounds.
    done = true;
    trickle.join();
}

// One client's connections beyond its share close its idle ones, the
// longest idle first, also one still receiving its request; one whose
// request is served stays.
TEST(ServerTransport, AClientBeyondItsShareLosesItsIdleConnectionsFirst) {
    web::ServerSettings settings = httpOnly();
    // Allows five connections at most per client address.
    settings.limits.maxConnectionsPerClient = 5;
    LiveServer live(settings);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    // The handler blocks on gate until release is set, keeping one request under way on a
    // connection that is not idle.
    live.server->addPlainRoute("/langsam", [gate](const web::HttpRequest&) {
        gate.wait();
        return web::plainResponse(200, "fertig");
    });
    ASSERT_TRUE(live.server->start().empty());
    int port = live.httpPort();

    RawClient served(port, "127.0.0.2");
    served.send("GET /langsam HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    RawClient reading(port, "127.0.0.2");
    // The head lacks its closing blank line, so this connection stays in the receiving state.
    reading.send("GET / HTTP/1.1\r\nHost: localhost\r\n");
    // The pause lets served and reading be established before the idle ones, so they are the older
    // connections.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 20; ++i) idle.push_back(std::make_unique<RawClient>(port, "127.0.0.2"));
    // Gives the server time to close the surplus before the checks.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    int closed = 0;
    for (auto& client : idle) closed += client->closedByServer();
    EXPECT_EQ(closed, 16);
    EXPECT_TRUE(reading.closedByServer()) << "the oldest receiving one went first";
    EXPECT_TRUE(idle.front()->closedByServer()) << "then the longest idle";
    EXPECT_FALSE(idle.back()->closedByServer());
    EXPECT_EQ(get(port, "/").result_int(), 200) << "another address is served";
    // Only now does the blocked handler return, so served gets its answer after the others were
    // closed.
    release.set_value();
    EXPECT_NE(served.readToEnd().find("fertig"), std::string::npos)
        << "the request under way was answered";
}

// Sends a whole request on a connection of its own and returns the answer
// ("timeout" when none came within ten seconds).
std::string exchange(int port, const std::string& target, const std::string& cookie = {}) {
    // Each call gets its own connection, so parallel calls share no socket. Connection: close
    // makes the server end it after answering, which lets readToEnd return.
    RawClient client(port);
    // As a browser sends it from the catalogue's own pages.
    client.send("GET " + target +
                " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                "Sec-Fetch-Site: same-origin\r\n" +
                (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") + "\r\n");
    return client.readToEnd();
}

// Polls every 10 ms for at most 1000 rounds, about ten seconds, and returns either way. Callers
// assert the count afterwards.
void waitFor(const std::atomic<int>& count, int value) {
    for (int i = 0; i < 1000 && count < value; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A session's requests take turns without a worker each: one is served,
// two wait, more get the busy page at once, and the workers go on serving
// other visitors.
TEST(ServerTransport, ABusySessionHoldsNoWorker) {
    web::ServerSettings settings = httpOnly();
    // Two workers: one is held by the blocked page request, leaving one for everyone else.
    settings.workerThreads = 2;
    LiveServer live(settings);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<int> entered{0};
    // The route blocks inside the session until release and counts entries, so the test knows when
    // the session is busy.
    live.server->addPageRoute("/warten/", [&](web::Session&, std::string_view) {
        ++entered;
        gate.wait();
    });
    ASSERT_TRUE(live.server->start().empty());
    int port = live.httpPort();

    std::string first = exchange(port, "/");
    std::size_t at = first.find("Set-Cookie: ");
    ASSERT_NE(at, std::string::npos);
    // "Set-Cookie: " has 12 characters. The cookie runs from just after it to the first ';',
    // leaving its attributes off.
    std::string cookie = first.substr(at + 12, first.find(';', at) - at - 12);
    RawClient holder(port);
    holder.send(
        "GET /warten/x HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        "Sec-Fetch-Site: same-origin\r\nCookie: " +
        cookie + "\r\n\r\n");
    waitFor(entered, 1);
    ASSERT_EQ(entered, 1);

    std::vector<std::future<std::string>> queued;
    // Six requests on the busy session, each on its own thread and connection.
    for (int i = 0; i < 6; ++i)
        queued.push_back(
            std::async(std::launch::async, [&] { return exchange(port, "/", cookie); }));
    // A request is refused only while two wait, so once four answers came
    // the other two are queued behind the one under way.
    auto answered = [&] {
        int count = 0;
        for (auto& answer : queued)
            count += answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        return count;
    };
    // Waits up to about ten seconds for the four refusals.
    for (int i = 0; i < 1000 && answered() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // While the session is held and two of its requests wait, a new visitor without a cookie still
    // gets a worker.
    std::string fresh = exchange(port, "/");
    EXPECT_NE(fresh.find("HTTP/1.1 200"), std::string::npos) << "a fresh visitor is served";
    release.set_value();

    int served = 0, refused = 0;
    for (auto& answer : queued) {
        std::string text = answer.get();
        served += text.find("HTTP/1.1 200") == 0;
        refused += text.find("HTTP/1.1 503") == 0 &&
                   text.find("Ihre vorige Anfrage wird noch bearbeitet") != std::string::npos;
    }
    EXPECT_EQ(served, 2);
    EXPECT_EQ(refused, 4);
    // The held page request is answered with 303 once its handler returns.
    EXPECT_NE(holder.readToEnd().find("HTTP/1.1 303"), std::string::npos);
}

// A public address takes a request whose cookie names no live session to
// its own small pool, made-up cookie or not.
TEST(ServerTransport, AMadeUpCookieGetsThePublicWorkers) {
    web::ServerSettings settings = httpOnly();
    // One public worker and room for one more request in its queue.
    settings.publicWorkerThreads = 1;
    settings.publicQueueLimit = 1;
    LiveServer live(settings);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<int> entered{0};
    live.server->addPublicRoute(
        "/titel/",
        [&](const web::HttpRequest&) {
            ++entered;
            gate.wait();
            return web::plainResponse(200, "Titel");
        },
        "katalog");
    // The same prefix also has a page route, yet a cookie naming no live session sends the request
    // to the public route.
    live.server->addPageRouteWithQuery("/titel/", [](web::Session&, std::string_view) {});
    ASSERT_TRUE(live.server->start().empty());
    int port = live.httpPort();

    // Shaped like a real session id, 32 hex digits, but no session was ever created for it.
    const std::string madeUp = "sid=0123456789abcdef0123456789abcdef";
    auto running =
        std::async(std::launch::async, [&] { return exchange(port, "/titel/7", madeUp); });
    // Waits until the first request occupies the single public worker.
    waitFor(entered, 1);
    ASSERT_EQ(entered, 1);
    std::vector<std::future<std::string>> more;
    for (int i = 0; i < 2; ++i)
        more.push_back(
            std::async(std::launch::async, [&] { return exchange(port, "/titel/7", madeUp); }));
    // Gives both further requests time to reach the server before the worker is freed: one fills
    // the queue, the other finds it full.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    release.set_value();
    EXPECT_NE(running.get().find("HTTP/1.1 200"), std::string::npos);
    int refused = 0;
    for (auto& answer : more) refused += answer.get().find("HTTP/1.1 503") == 0;
    EXPECT_EQ(refused, 1) << "one waits in the public queue, the next is turned away";
}

TEST(WorkerPool, AnExceptionNeverEndsAWorker) {
    std::vector<std::string> logged;
    std::mutex mutex;
    std::promise<void> ran;
    {
        // One worker, and the second argument bounds how many jobs may wait. The logger collects
        // what the pool reports.
        web::WorkerPool pool(1, 8, [&](const std::string& text) {
            std::lock_guard guard(mutex);
            logged.push_back(text);
        });
        // The first job throws; the second runs only if the single worker survived it.
        ASSERT_TRUE(pool.post([] { throw std::runtime_error("kaputt"); }));
        ASSERT_TRUE(pool.post([&] { ran.set_value(); }));
        ran.get_future().wait();
    }
    ASSERT_EQ(logged.size(), 1u);
    // The logger receives the exception's text with an "Error: worker: " prefix.
    EXPECT_EQ(logged[0], "Error: worker: kaputt");
}

TEST(WorkerPool, AFullQueueSaysNo) {
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    web::WorkerPool pool(1, 2, nullptr);
    int accepted = 0;
    // post returns whether the job was accepted, and adding the bool counts acceptances.
    for (int i = 0; i < 5; ++i) accepted += pool.post([gate] { gate.wait(); });
    // With one worker and two waiting places, 2 or 3 of 5 are accepted, depending on whether the
    // worker has already taken the first job.
    EXPECT_GE(accepted, 2);
    EXPECT_LE(accepted, 3);  // one may already run, two wait
    release.set_value();
}

// The pool says it is idle once, when the last of the jobs under way ends,
// not while one still runs or waits.
TEST(WorkerPool, SaysWhenTheLastJobUnderWayHasEnded) {
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<int> done{0};
    std::atomic<int> idleWhileRunning{0};
    std::promise<void> idle;
    web::WorkerPool pool(2, 8, nullptr);
    // The callback is set before any job is posted. A second call would set idle's value twice and
    // throw, so the test also shows it fires once.
    pool.whenIdle([&] {
        // done below 4 means the pool reported idle while a job still ran or waited.
        if (done != 4) ++idleWhileRunning;
        idle.set_value();
    });
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(pool.post([gate, &done] {
            gate.wait();
            ++done;
        }));
    release.set_value();
    ASSERT_EQ(idle.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(idleWhileRunning, 0);
    pool.stop();
}

}  // namespace
}  // namespace webtest
