/*
 * Builds the material for long-running statement tests and the check they end with. It provides a
 * shared catalogue copy whose reviews are long and the free clause that scans them. It also gives
 * the expected cancel text, a raw POST whose connection is dropped, and a probe for a local
 * Firebird server.
 */
#include "tests/reliability/long_statement.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/support/temp_folder.h"

namespace reliability {

namespace fs = std::filesystem;

const fs::path& catalogueWithLongReviews() {
    static testsupport::TempFolder folder;
    static fs::path file = [] {
        fs::path out = folder / "long_reviews.fdb";
        // Without a demo catalogue the static stays an empty path, and every later call returns
        // that same empty path.
        if (demoCatalogue().empty()) return fs::path();
        fs::copy_file(demoCatalogue(), out);
        // 32 rounds of 8000 filler characters give 256000 characters, and one update sets them on
        // every row.
        runIsql(out, DatabasePath::Embedded,
                "set term ^;\n"
                "execute block as\n"
                "  declare review blob sub_type text;\n"
                "  declare i integer = 0;\n"
                "begin\n"
                "  review = '';\n"
                "  while (i < 32) do begin\n"
                "    review = review || rpad('', 8000, 'Lorem ipsum dolor sit amet ');\n"
                "    i = i + 1;\n"
                "  end\n"
                "  update books set review = :review;\n"
                "end^\n"
                "set term ;^\n"
                "commit;\n");
        return out;
    }();
    return file;
}

std::string longClause() {
    std::string clause = "WHERE b.REVIEW CONTAINING 'zz0'";
    // This gives the terms zz0 to zz11, twelve in all. The filler text holds no "zz", so no row
    // matches and each term reads the whole review.
    for (int i = 1; i < 12; ++i) clause += " OR b.REVIEW CONTAINING 'zz" + std::to_string(i) + "'";
    return clause;
}

std::string cancelMessage(int seconds) {
    return "Die Abfrage hat l\u00e4nger als " +
           (seconds == 1 ? std::string("1 Sekunde") : std::to_string(seconds) + " Sekunden") +
           " gedauert und wurde abgebrochen.";
}

void postLongClauseAndHangUp(HttpVisitor& visitor, int port) {
    Fields fields = visitor.tokens();
    fields.emplace_back("_ev", "bntSQL");
    fields.emplace_back("_arg", "");
    fields.emplace_back("IWMemo1", longClause());
    std::string body = urlEncode(fields);
    std::string request = "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nCookie: " + visitor.cookie() +
                          "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                          "Content-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;
    int fd = connectLoopback(port, 5);
    ASSERT_GE(fd, 0);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    // The pause lets the request reach the program before the socket closes; the answer is never
    // read.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::close(fd);
}

bool localServerAnswers() {
    // Only a connect is tried on port 3050 and nothing is sent, so any listener there counts.
    int fd = connectLoopback(3050, 1);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void expectAliveAndServing(const ProductInstance& product) {
    ASSERT_TRUE(product.running()) << product.output();
    auto start = std::chrono::steady_clock::now();
    HttpVisitor newcomer(product.port());
    EXPECT_EQ(newcomer.loadPage().status, 200);
    EXPECT_EQ(newcomer.click("btnFilter", {{"edFilter", "e"}}).status, 303);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_NE(newcomer.html().find("tx-cur"), std::string::npos) << "no result list";
    // The message after << is built only when the expectation fails, so front() is reached only
    // with a non-empty list.
    EXPECT_TRUE(newcomer.messages().empty()) << newcomer.messages().front();
    EXPECT_LT(took, std::chrono::seconds(1)) << "a new visitor waited";

    long peakKb = product.peakResidentKb();
    std::printf("peak memory of the program: %ld MB\n", peakKb / 1024);
    EXPECT_LT(peakKb, 500L * 1024);
}

}  // namespace reliability
