// What a result list may cost the real program: free-clause lists on 10,000
// titles leave no sort file of the database behind, a session after the end
// move on all titles holds little more than an idle one, a list is cut at
// [Database] MaxListRows, and what would only make a list longer or a
// session bigger (a clause that is no filter, an over-long term) is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/long_statement.h"
#include "tests/reliability/sanitizer_build.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

// Enough titles that the old list statement (about 15 kB a row through the
// sort) overflowed the engine's sort cache into files.
constexpr int kManyTitles = 10000;

// Bytes of the engine's temporary sort files the process holds open (they
// are deleted at once, so only its descriptors show them).
long long sortFileBytes(pid_t pid) {
    long long bytes = 0;
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code linkError;
        fs::path target = fs::read_symlink(entry.path(), linkError);
        if (linkError || target.filename().string().find("fb_sort_") == std::string::npos) continue;
        struct stat status {};
        if (::stat(entry.path().c_str(), &status) == 0) bytes += status.st_size;
    }
    return bytes;
}

const std::string kNoWhere = "Die freie Bedingung muss mit WHERE beginnen.";
const std::string kTermTooLong = "Der Suchbegriff ist zu lang (h\u00f6chstens 4000 Zeichen).";

TEST(ResultListBudget, FreeClauseListsHoldNoSortFileAndAnEndMoveLittleMemory) {
    ASSERT_FALSE(catalogueWithTitles(kManyTitles).empty());
    ProductOptions options;
    options.catalogue = catalogueWithTitles(kManyTitles);
    ProductInstance product(options);
    ASSERT_TRUE(product.serving()) << product.output();

    // Four sessions with all titles in their lists, paged to the end.
    std::vector<std::unique_ptr<HttpVisitor>> visitors;
    for (int i = 0; i < 4; ++i) {
        auto& visitor = visitors.emplace_back(std::make_unique<HttpVisitor>(product.port()));
        ASSERT_EQ(visitor->loadPage().status, 200);
        ASSERT_EQ(visitor->click("bntSQL", {{"IWMemo1", "WHERE 1=1"}}).status, 303);
        EXPECT_TRUE(visitor->messages().empty()) << visitor->messages().front();
        ASSERT_EQ(visitor->click("btnEnd").status, 303);
        EXPECT_NE(visitor->html().find("tx-cur"), std::string::npos);
    }
    EXPECT_EQ(sortFileBytes(product.pid()), 0);
    // The catalogue index has loaded by now (it takes well under a second
    // here) and keeps the list of all titles after this search.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_EQ(visitors.front()->click("btnFilter", {{"edFilter", ""}}).status, 303);

    // Twenty more sessions, measured with a list of 20 titles and again after
    // a list of all titles and its end, each way. A session's first list
    // costs the same whatever its length (the engine's compiled statements
    // for the connection, about 1 MB): the bound is on what the length adds.
    std::vector<std::unique_ptr<HttpVisitor>> measured;
    auto clickAll = [&](const std::string& control, const Fields& values = {}) {
        for (auto& visitor : measured) {
            ASSERT_EQ(visitor->click(control, values).status, 303);
            ASSERT_TRUE(visitor->messages().empty()) << visitor->messages().front();
        }
    };
    constexpr int kMeasured = 20;
    for (int i = 0; i < kMeasured; ++i) {
        auto& visitor = measured.emplace_back(std::make_unique<HttpVisitor>(product.port()));
        ASSERT_EQ(visitor->loadPage().status, 200);
    }
    clickAll("bntSQL", {{"IWMemo1", "WHERE b.ID <= 20"}});
    clickAll("btnEnd");
    long shortListKb = product.residentKb();
    clickAll("btnFilter", {{"edFilter", ""}});
    clickAll("btnEnd");
    long searchedKb = product.residentKb();
    clickAll("bntSQL", {{"IWMemo1", "WHERE 1=1"}});
    clickAll("btnEnd");
    long perSessionKb = (product.residentKb() - shortListKb) / kMeasured;
    std::printf(
        "[ figures  ] a session after all 10,000 titles, searched (a shared list) and "
        "its end: %ld kB more; then as a free clause (its own list) and its end: %ld kB "
        "more in all\n",
        (searchedKb - shortListKb) / kMeasured, perSessionKb);
    // The sanitizer build keeps freed memory in quarantine: no bound there.
    if (!kAddressSanitizerBuild) EXPECT_LE(perSessionKb, 1024);
    EXPECT_EQ(sortFileBytes(product.pid()), 0);
    expectAliveAndServing(product);
}

TEST(ResultListBudget, AListLongerThanMaxListRowsIsCutWithANotice) {
    ProductOptions options;
    options.databaseSettings = "MaxListRows=50\r\n";
    ProductInstance product(options);
    ASSERT_TRUE(product.serving()) << product.output();
    HttpVisitor visitor(product.port());
    ASSERT_EQ(visitor.loadPage().status, 200);
    ASSERT_EQ(visitor.click("bntSQL", {{"IWMemo1", "WHERE b.ID > 0"}}).status, 303);
    EXPECT_EQ(visitor.messages(),
              std::vector<std::string>{"Die Liste wurde nach 50 Titeln abgeschnitten."});
    // The end move reaches row 50: the block of rows 41 to 50 is drawn.
    ASSERT_EQ(visitor.click("btnEnd").status, 303);
    EXPECT_TRUE(visitor.messages().empty());
    ASSERT_EQ(visitor.click("bntSQL", {{"IWMemo1", "WHERE b.ID <= 50"}}).status, 303);
    EXPECT_TRUE(visitor.messages().empty());
}

TEST(ResultListBudget, WhatOnlyGrowsAListOrASessionIsRefused) {
    ProductInstance product;
    ASSERT_TRUE(product.serving()) << product.output();
    HttpVisitor visitor(product.port());
    ASSERT_EQ(visitor.loadPage().status, 200);
    for (const char* clause : {"OR 1=1", "  and mt.Description = 'CD'", "b.ID = 1"}) {
        ASSERT_EQ(visitor.click("bntSQL", {{"IWMemo1", clause}}).status, 303);
        EXPECT_EQ(visitor.messages(), std::vector<std::string>{kNoWhere}) << clause;
    }

    const std::string longest(4000, 'x');
    const std::string tooLong(4001, 'x');
    ASSERT_EQ(visitor.click("btnFilter", {{"edFilter", longest}}).status, 303);
    EXPECT_TRUE(visitor.messages().empty());
    ASSERT_EQ(visitor.click("btnFilter", {{"edFilter", "Zeit"}}).status, 303);
    ASSERT_EQ(visitor.click("btnFilter", {{"edFilter", tooLong}}).status, 303);
    EXPECT_EQ(visitor.messages(), std::vector<std::string>{kTermTooLong});
    // Nothing of it was kept: the page still shows the last search's term.
    EXPECT_EQ(visitor.html().find(tooLong), std::string::npos);
    EXPECT_NE(visitor.html().find("value=\"Zeit\""), std::string::npos);

    // The search address refuses it as well.
    EXPECT_EQ(visitor.request("GET", "/suche?begriff=" + tooLong).status, 303);
    visitor.loadPage();
    EXPECT_EQ(visitor.messages(), std::vector<std::string>{kTermTooLong});
    EXPECT_EQ(visitor.html().find(tooLong), std::string::npos);
    expectAliveAndServing(product);
}

}  // namespace
}  // namespace reliability
