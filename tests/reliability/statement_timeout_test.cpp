// Long statements of visitors' clicks, embedded and through the Firebird
// server on localhost: [Database] StatementTimeout cancels them, the visitor
// is told and clicks on, requests that need no database are answered while
// every worker waits on one, and SIGTERM ends the program at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "tests/reliability/long_statement.h"
#include "tests/support/temp_folder.h"

namespace reliability {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

// Each test runs twice: once with the embedded engine and once through a Firebird server on
// localhost, as listed at the instantiation.
class LongStatement : public testing::TestWithParam<DatabasePath> {
  protected:
    void SetUp() override {
        // Without a local server the LocalServer run is skipped rather than failed.
        if (GetParam() == DatabasePath::LocalServer && !localServerAnswers())
            GTEST_SKIP() << "no Firebird server on localhost";
        ASSERT_FALSE(catalogueWithLongReviews().empty());
    }

    // Starts the program with the given StatementTimeout in seconds; start(1), for example, writes
    // "StatementTimeout=1\r\n". It uses EXPECT, so a program that is not serving is still
    // returned, with its output printed.
    std::unique_ptr<ProductInstance> start(int statementTimeout) {
        ProductOptions options;
        options.database = GetParam();
        options.catalogue = catalogueWithLongReviews();
        options.databaseSettings = "StatementTimeout=" + std::to_string(statementTimeout) + "\r\n";
        auto product = std::make_unique<ProductInstance>(options);
        EXPECT_TRUE(product->serving()) << product->output();
        return product;
    }

    static std::string debugLog(const ProductInstance& product) {
        return testsupport::readFile(product.debugLog());
    }

    // Counts the cancelled statements as the occurrences of " s abgebrochen: " in the debug log.
    // Each search starts one character past the previous hit.
    static int cancelledStatements(const ProductInstance& product) {
        std::string log = debugLog(product);
        int n = 0;
        for (auto at = log.find(" s abgebrochen: "); at != std::string::npos;
             at = log.find(" s abgebrochen: ", at + 1))
            ++n;
        return n;
    }
};

TEST_P(LongStatement, IsCancelledAndTheSessionClicksOn) {
    auto product = start(1);
    HttpVisitor visitor(product->port());
    ASSERT_EQ(visitor.loadPage().status, 200);

    auto clicked = Clock::now();
    // With a one-second timeout the long clause must come back as a redirect well within the five
    // seconds checked next.
    EXPECT_EQ(visitor.click("bntSQL", {{"IWMemo1", longClause()}}).status, 303);
    EXPECT_LT(Clock::now() - clicked, seconds(5)) << "the statement was not cancelled";
    // Exactly one message must appear: the cancel message for 1 s.
    EXPECT_EQ(visitor.messages(), std::vector<std::string>{cancelMessage(1)});
    EXPECT_NE(debugLog(*product).find("Abfrage nach 1 s abgebrochen: SELECT b.*,"),
              std::string::npos)
        << "the debug log names the statement";

    // The same HttpVisitor keeps its session, so a plain search afterwards proves the session
    // survived the cancel; "tx-cur" in the page shows the result list.
    EXPECT_EQ(visitor.click("btnFilter", {{"edFilter", "e"}}).status, 303);
    EXPECT_TRUE(visitor.messages().empty()) << visitor.messages().front();
    EXPECT_NE(visitor.html().find("tx-cur"), std::string::npos) << "the same session searches";
    expectAliveAndServing(*product);
}

TEST_P(LongStatement, TwelveWhoseVisitorsHangUpLeaveTheProgramServing) {
    // A five-second timeout keeps all twelve statements running while the probes below are sent.
    auto product = start(5);
    std::vector<std::unique_ptr<HttpVisitor>> visitors;
    for (int i = 0; i < 12; ++i) {
        visitors.push_back(std::make_unique<HttpVisitor>(product->port()));
        ASSERT_EQ(visitors.back()->loadPage().status, 200);
    }
    auto posted = Clock::now();
    for (auto& visitor : visitors) postLongClauseAndHangUp(*visitor, product->port());

    // Every page worker now waits on the database; these need none of them.
    HttpVisitor prober(product->port());
    // The health check and a 404 need no database worker. Both must be answered within four
    // seconds of the posts, so before any statement times out.
    EXPECT_EQ(prober.request("GET", "/healthz").status, 200);
    EXPECT_EQ(prober.request("GET", "/no-such-address").status, 404);
    EXPECT_LT(Clock::now() - posted, seconds(4)) << "they waited behind the statements";

    // Polls for up to 300 × 100 ms = 30 s until the log shows all twelve cancels.
    for (int i = 0; i < 300 && cancelledStatements(*product) < 12; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(cancelledStatements(*product), 12);
    expectAliveAndServing(*product);
}

TEST_P(LongStatement, SigtermEndsTheProgramWithinFiveSeconds) {
    // A 60-second timeout keeps the statement running well past the stop.
    auto product = start(60);
    HttpVisitor visitor(product->port());
    ASSERT_EQ(visitor.loadPage().status, 200);
    auto click = std::async(std::launch::async, [&] {
        return visitor.click("bntSQL", {{"IWMemo1", longClause()}});
    });
    std::this_thread::sleep_for(seconds(2));
    // After two seconds the click must still be waiting; otherwise the stop would not fall during
    // a running statement.
    ASSERT_EQ(click.wait_for(seconds(0)), std::future_status::timeout)
        << "the statement ran shorter than the test needs";

    std::printf("peak memory of the program: %ld MB\n", product->peakResidentKb() / 1024);
    auto signalled = Clock::now();
    int status = product->stop();
    auto ending = Clock::now() - signalled;
    std::printf("the program ended %lld ms after SIGTERM\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(ending).count()));
    EXPECT_LT(ending, seconds(5));
    EXPECT_EQ(status, 0) << product->output();
    EXPECT_NE(product->output().find("Server stopped"), std::string::npos) << product->output();
    // The async lambda refers to visitor, so it must finish before visitor goes out of scope.
    click.wait();
    if (GetParam() == DatabasePath::LocalServer) {
        // Only with the local server: isql must still count the 120 books after the program ended.
        EXPECT_NE(
            runIsql(product->catalogue(), GetParam(), "select count(*) from books;").find("120"),
            std::string::npos)
            << "the database server serves on";
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, LongStatement,
                         testing::Values(DatabasePath::Embedded, DatabasePath::LocalServer),
                         [](const auto& info) {
                             // Gives the two instances readable names instead of numbers.
                             return info.param == DatabasePath::Embedded ? "Embedded"
                                                                         : "LocalServer";
                         });

}  // namespace
}  // namespace reliability
