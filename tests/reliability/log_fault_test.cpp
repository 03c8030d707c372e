// The debug log made unwritable while visitors work: a handler breaks off at
// its first log line with the I/O error of the log, the visitor sees that
// error's message, a new visitor gets a clear refusal, and once the log can
// be written again the same sessions and new ones work as before.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/reliability/http_visitor.h"
#include "tests/reliability/product_instance.h"
#include "tests/support/temp_folder.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

TEST(LogFault, AnUnwritableDebugLogIsReportedAndServingGoesOn) {
    ProductInstance product;
    ASSERT_TRUE(product.serving()) << product.output();
    HttpVisitor visitor(product.port());
    ASSERT_EQ(visitor.loadPage().status, 200);

    // A folder where the log file was: no process, not even root, can
    // append to it.
    fs::path log = product.debugLog();
    fs::rename(log, log.string() + ".saved");
    fs::create_directory(log);

    EXPECT_EQ(visitor.click("btnFilter", {{"edFilter", "a"}}).status, 303);
    ASSERT_FALSE(visitor.messages().empty()) << "the visitor is told of the error";
    for (const std::string& message : visitor.messages())
        EXPECT_EQ(message, "Dateizugriff verweigert");
    EXPECT_EQ(visitor.html().find("tx-cur"), std::string::npos) << "the search broke off";

    HttpVisitor newcomer(product.port());
    HttpAnswer refused = newcomer.loadPage();
    EXPECT_EQ(refused.status, 500) << "a session cannot start without its log lines";
    EXPECT_NE(refused.body.find("Die Sitzung konnte nicht begonnen werden."), std::string::npos);
    ASSERT_TRUE(product.running()) << product.output();

    fs::remove(log);
    fs::rename(log.string() + ".saved", log);
    EXPECT_EQ(visitor.click("btnFilter", {{"edFilter", "a"}}).status, 303);
    EXPECT_TRUE(visitor.messages().empty()) << visitor.messages().front();
    EXPECT_NE(visitor.html().find("tx-cur"), std::string::npos)
        << "the same session searches again";
    EXPECT_EQ(newcomer.loadPage().status, 200);

    std::string text = testsupport::readFile(log);
    EXPECT_NE(text.find("btnFilterClick ende"), std::string::npos);
    EXPECT_EQ(text.find("Exception = "), std::string::npos)
        << "the error report's own line could not be written either, and was dropped";
}

}  // namespace
}  // namespace reliability
