/*
 * Test fixture that starts a fresh ProductInstance per test and requires it to be serving.
 * Afterwards it requires that the program stayed alive and left its catalogue copy equal to the
 * demo catalogue it was copied from.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/reliability/http_visitor.h"
#include "tests/reliability/product_instance.h"
#include "tests/support/temp_folder.h"

namespace reliability {

// A fresh program per test; after the test the catalogue must be unchanged.
class ProductTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(product.serving()) << product.output(); }
    void TearDown() override {
        // This check must come before stop(), after which running() is always false. stop() in
        // turn must come before the embedded snapshot reads the file.
        EXPECT_TRUE(product.running()) << "the program ended:\n" << product.output();
        product.stop();
        EXPECT_EQ(catalogueSnapshot(product.catalogue(), DatabasePath::Embedded),
                  catalogueSnapshot(demoCatalogue(), DatabasePath::Embedded))
            << "something was written to the catalogue";
    }

    std::string debugLog() const { return testsupport::readFile(product.debugLog()); }
    static int count(const std::string& text, const std::string& part) {
        int n = 0;
        // Matches may overlap, since the search moves on by one: "aaa" holds "aa" twice.
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
    // A search still finds titles: the server serves as before.
    void expectSearchWorks(HttpVisitor& visitor) {
        ASSERT_EQ(visitor.loadPage().status, 200);
        EXPECT_EQ(visitor.click("btnFilter", {{"edFilter", "e"}}).status, 303);
        EXPECT_NE(visitor.html().find("tx-cur"), std::string::npos) << "no result list";
        EXPECT_TRUE(visitor.messages().empty()) << visitor.messages().front();
    }

    ProductInstance product;
};

}  // namespace reliability
