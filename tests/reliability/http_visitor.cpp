/*
 * Implements the HTTP client that the reliability tests drive the program with: loopback sockets,
 * a hand-written HTTP/1.1 exchange, and scraping of page tokens and messages. request builds the
 * request text from the visitor's host, extra headers, cookie and forwarding address. exchange
 * sends it on the kept-alive socket, reads the head and then Content-Length bytes, and keeps any
 * surplus in pending_ for the next answer. loadPage stores the page, its _page and _render tokens
 * and its queued messages, and click posts those tokens, so a page must be loaded before the first
 * click.
 */
#include "tests/reliability/http_visitor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <regex>

namespace reliability {
namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whether header lines hold a header of this name (lower case, with ":").
bool namesHeader(const std::string& lines, const std::string& name) {
    // Prepending "\n" lets a header on the first line match like the rest: "Sec-Fetch-Site: x"
    // lowers to "\nsec-fetch-site: x", which contains "\nsec-fetch-site:". Only the lines are
    // lowered, so name must already be lower case.
    return lower("\n" + lines).find("\n" + name) != std::string::npos;
}

std::string decodeEntities(std::string text) {
    // "&amp;" is decoded last, so "&amp;lt;" becomes the text "&lt;" and not "<".
    static const std::pair<const char*, const char*> entities[] = {
        {"<br>", "\n"}, {"&lt;", "<"},   {"&gt;", ">"}, {"&quot;", "\""},
        {"&#39;", "'"}, {"&#x27;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities) {
        std::string from(entity);
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + 1))
            text.replace(at, from.size(), character);
    }
    return text;
}

}  // namespace

std::string HttpAnswer::header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

std::vector<std::string> queuedMessages(const std::string& html) {
    std::vector<std::string> texts;
    // Only text after the queue's id is searched, so matching divs earlier in the page are not
    // taken for messages.
    std::size_t queue = html.find("id=\"tx-queue\"");
    if (queue == std::string::npos) return texts;
    static const std::regex item("<div data-kind=\"(box|note)\">([\\s\\S]*?)</div>");
    std::string rest = html.substr(queue);
    for (std::sregex_iterator it(rest.begin(), rest.end(), item), end; it != end; ++it)
        texts.push_back(decodeEntities((*it)[2].str()));
    return texts;
}

std::string inputValue(const std::string& html, const std::string& name) {
    // The name attribute must come before value inside the tag; an input written the other way
    // round is not matched and yields "".
    std::regex pattern("name=\"" + name + "\"[^>]*?value=\"([^\"]*)\"");
    std::smatch match;
    return std::regex_search(html, match, pattern) ? decodeEntities(match[1].str()) : std::string();
}

int connectLoopback(int port, int receiveTimeoutSeconds) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The receive timeout is set before connecting, so it holds for every later recv; a timed-out
    // recv returns -1, which exchange treats as a lost answer.
    if (receiveTimeoutSeconds > 0) {
        timeval limit{receiveTimeoutSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    return -1;
}

int connectLoopbackFrom(const std::string& source, int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    from.sin_addr.s_addr = inet_addr(source.c_str());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
        return fd;
    ::close(fd);
    return -1;
}

std::string sendRaw(int port, const std::string& bytes) {
    int fd = connectLoopback(port, 30);
    if (fd < 0) return {};
    // The server may answer and close before it has read everything.
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string answer;
    char chunk[4096];
    // Reads until the server closes (0) or the 30-second receive timeout makes recv fail.
    for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
        answer.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    return answer;
}

HttpVisitor::HttpVisitor(int port, std::string forwardedFor)
    : port_(port), forwardedFor_(std::move(forwardedFor)) {}

HttpVisitor::~HttpVisitor() {
    closeSocket();
}

bool HttpVisitor::connectSocket() {
    // A hung server fails the test instead of hanging it.
    fd_ = connectLoopback(port_, 30);
    return fd_ >= 0;
}

void HttpVisitor::closeSocket() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pending_.clear();
}

HttpAnswer HttpVisitor::request(const std::string& method, const std::string& target,
                                const std::string& body, const std::string& contentType,
                                const std::string& extraHeaders) {
    std::string host = host_.empty() ? "127.0.0.1:" + std::to_string(port_) : host_;
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + headers_;
    // A Sec-Fetch-Site line in headers_ or extraHeaders suppresses the default one, so the request
    // never carries two of them.
    if (!fetchSite_.empty() && !namesHeader(headers_ + extraHeaders, "sec-fetch-site:"))
        text += "Sec-Fetch-Site: " + fetchSite_ + "\r\n";
    if (!cookie_.empty()) text += "Cookie: " + cookie_ + "\r\n";
    if (!forwardedFor_.empty()) text += "X-Forwarded-For: " + forwardedFor_ + "\r\n";
    if (!contentType.empty()) text += "Content-Type: " + contentType + "\r\n";
    // A POST with an empty body still sends "Content-Length: 0", so the server knows no body
    // follows.
    if (!body.empty() || method == "POST")
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += extraHeaders + "\r\n" + body;
    // Only a reused connection is retried; a failure on a connection just opened returns status 0
    // as it is.
    bool fresh = fd_ < 0;
    HttpAnswer answer = exchange(text, method == "HEAD");
    // A kept-alive connection the server closed meanwhile: once more on a new one.
    if (answer.status == 0 && !fresh) answer = exchange(text, method == "HEAD");
    // Only "name=value" before the first ';' is kept, replacing the previous cookie.
    if (std::string set = answer.header("set-cookie"); !set.empty())
        cookie_ = set.substr(0, set.find(';'));
    return answer;
}

HttpAnswer HttpVisitor::exchange(const std::string& request, bool head) {
    HttpAnswer answer;
    if (fd_ < 0 && !connectSocket()) return answer;
    for (std::size_t sent = 0; sent < request.size();) {
        ssize_t n = ::send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            closeSocket();
            return answer;
        }
        sent += static_cast<std::size_t>(n);
    }
    // Bytes read past the previous answer are the start of this one.
    std::string data = std::move(pending_);
    pending_.clear();
    auto readMore = [&] {
        char chunk[16384];
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        data.append(chunk, static_cast<std::size_t>(n));
        return true;
    };
    std::size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos)
        if (!readMore()) {
            closeSocket();
            return answer;
        }
    std::string headText = data.substr(0, headEnd);
    std::size_t lineEnd = headText.find("\r\n");
    std::string statusLine = headText.substr(0, lineEnd);
    // "HTTP/1.1 200" is exactly 12 characters, and the status code sits at offsets 9 to 11.
    if (statusLine.size() < 12) {
        closeSocket();
        return answer;
    }
    answer.status = std::stoi(statusLine.substr(9, 3));
    // at points at each "\r\n", and the line runs from the two bytes after it to the next "\r\n";
    // with only a status line, lineEnd is npos and the loop does not run.
    for (std::size_t at = lineEnd; at != std::string::npos && at < headText.size();) {
        std::size_t next = headText.find("\r\n", at + 2);
        std::string line =
            headText.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            // Header names are lowered before they are stored; a repeated header keeps only its
            // last value.
            answer.headers[lower(line.substr(0, colon))] = value;
        }
        at = next;
    }
    // HEAD answers announce a length but carry no body, so 0 is expected. The "0" prefix makes a
    // missing header parse as 0 and turns "123" into "0123", which is still 123.
    std::size_t length = head ? 0 : std::stoul("0" + answer.header("content-length"));
    std::size_t bodyStart = headEnd + 4;
    while (data.size() < bodyStart + length)
        if (!readMore()) {
            closeSocket();
            // An answer cut off inside its body counts as no answer, so request retries it on a
            // reused connection.
            answer.status = 0;
            return answer;
        }
    answer.body = data.substr(bodyStart, length);
    pending_ = data.substr(bodyStart + length);
    // After "Connection: close" the socket is dropped, and the next request opens a new one.
    if (lower(answer.header("connection")) == "close") closeSocket();
    return answer;
}

HttpAnswer HttpVisitor::loadPage() {
    HttpAnswer answer = request("GET", "/");
    // Only a 200 replaces the remembered page, so after an error the tokens of the last good page
    // stay in use.
    if (answer.status == 200) {
        html_ = answer.body;
        page_ = inputValue(html_, "_page");
        render_ = inputValue(html_, "_render");
        messages_ = queuedMessages(html_);
    }
    return answer;
}

HttpAnswer HttpVisitor::post(const Fields& fields) {
    return postRaw(webtest::urlEncode(fields));
}

HttpAnswer HttpVisitor::postRaw(const std::string& body, const std::string& contentType) {
    return request("POST", "/", body, contentType);
}

HttpAnswer HttpVisitor::click(const std::string& control, const Fields& values,
                              const std::string& argument) {
    // Fields are sent as tokens, then _ev and _arg, then values; a value whose name repeats a
    // token is sent in addition to it.
    Fields fields = tokens();
    fields.emplace_back("_ev", control);
    fields.emplace_back("_arg", argument);
    fields.insert(fields.end(), values.begin(), values.end());
    HttpAnswer posted = post(fields);
    // The redirect target is not read; the page is always reloaded from "/".
    if (posted.status == 303) loadPage();
    return posted;
}

}  // namespace reliability
