// The three logs rotated by logrotate with the package's own rule, again
// and again while visitors click: every line the program wrote is in one of
// the pieces (the file at the path, the rotated ones, the compressed ones).
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/reliability/http_visitor.h"
#include "tests/reliability/product_instance.h"
#include "tests/support/temp_folder.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

// The package's rule for these logs, without the change of account (the
// test's own user owns them).
std::string ruleFor(const std::vector<fs::path>& logs) {
    std::ifstream packaged(TAMRIX_SOURCE_DIR "/packaging/tamrix-web.logrotate");
    std::string rule, line;
    while (std::getline(packaged, line)) {
        if (line.find("/var/") == 0) {
            line.clear();
            for (const fs::path& log : logs) line += "\"" + log.string() + "\" ";
            line += "{";
        }
        if (line.find("    su ") != 0) rule += line + "\n";
    }
    return rule;
}

// The bytes of every piece of a log: the file itself and what rotation made
// of it (log.1, log.2.gz, ...).
std::string allPieces(const fs::path& log) {
    std::string bytes;
    for (const auto& entry : fs::directory_iterator(log.parent_path())) {
        std::string name = entry.path().filename().string();
        if (name.rfind(log.filename().string(), 0) != 0) continue;
        if (name.ends_with(".gz")) {
            FILE* pipe = popen(("gzip -dc '" + entry.path().string() + "'").c_str(), "r");
            char buffer[65536];
            for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                bytes.append(buffer, n);
            if (pipe) pclose(pipe);
        } else {
            bytes += testsupport::readFile(entry.path());
        }
    }
    return bytes;
}

size_t countOf(const std::string& bytes, const std::string& pattern) {
    size_t count = 0;
    for (size_t at = bytes.find(pattern); at != std::string::npos; at = bytes.find(pattern, at + 1))
        ++count;
    return count;
}

std::string utf16(const std::string& ascii) {
    std::string bytes;
    for (char c : ascii) bytes += {c, '\0'};
    return bytes;
}

size_t piecesOf(const fs::path& log) {
    size_t pieces = 0;
    for (const auto& entry : fs::directory_iterator(log.parent_path()))
        pieces += entry.path().filename().string().rfind(log.filename().string() + ".", 0) == 0;
    return pieces;
}

TEST(LogRotation, LogrotateMovesTheLogsWhileVisitorsClickAndNoLineIsLost) {
    if (std::system("command -v logrotate >/dev/null") != 0) GTEST_SKIP() << "no logrotate";
    ProductInstance product;
    ASSERT_TRUE(product.serving()) << product.output();
    fs::path sessionLog = product.frameworkLog();
    sessionLog.replace_extension();
    sessionLog += "_session.log";
    const std::vector<fs::path> logs{product.debugLog(), product.frameworkLog(), sessionLog};

    testsupport::TempFolder folder;
    testsupport::writeFile(folder / "rule", ruleFor(logs));
    std::string rotate = "logrotate --force --state '" + (folder / "state").string() + "' '" +
                         (folder / "rule").string() + "'";

    // Each page rendered writes a line to both logs, and so does each click:
    // the session log names the request, the debug log the handler.
    auto lines = [&] {
        std::string session = allPieces(sessionLog), debug = allPieces(product.debugLog());
        return std::array<size_t, 4>{countOf(session, utf16(" GET /")),
                                     countOf(debug, ": IWAppFormRender\r\n"),
                                     countOf(session, utf16(" POST /")),
                                     countOf(debug, ": btnFilterClick\r\n")};
    };
    const std::array<size_t, 4> before = lines();

    constexpr int kVisitors = 4;
    std::atomic<bool> stop{false};
    std::atomic<size_t> pages{0}, clicks{0};  // those answered
    std::vector<std::jthread> visitors;
    for (int v = 0; v < kVisitors; ++v) {
        visitors.emplace_back([&] {
            HttpVisitor visitor(product.port());
            if (visitor.loadPage().status != 200) return;
            ++pages;
            while (!stop && visitor.click("btnFilter", {{"edFilter", "a"}}).status == 303)
                ++clicks, ++pages;
        });
    }
    for (int round = 0; round < 6; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ASSERT_EQ(std::system(rotate.c_str()), 0) << rotate;
    }
    stop = true;
    visitors.clear();
    ASSERT_TRUE(product.running()) << product.output();

    // The framework log gets few lines; an empty log is left where it is.
    for (const fs::path& log : {product.debugLog(), sessionLog})
        EXPECT_GE(piecesOf(log), 3u) << log << " was not rotated";
    EXPECT_GE(clicks.load(), 20u) << "the visitors hardly clicked";
    std::array<size_t, 4> after = lines();
    size_t gets = after[0] - before[0], renders = after[1] - before[1];
    size_t posts = after[2] - before[2], handlers = after[3] - before[3];
    EXPECT_EQ(gets, renders);
    EXPECT_EQ(posts, handlers);
    // A visitor may give up on an answer the program had already logged.
    EXPECT_GE(gets, pages.load());
    EXPECT_GE(posts, clicks.load());
    EXPECT_LE(gets + posts, pages + clicks + 2 * kVisitors);
}

}  // namespace
}  // namespace reliability
