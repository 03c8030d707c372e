// What the real program tells a visitor when the database fails: the
// database's path and the engine's own messages only to a visitor at the
// server machine itself; anyone else gets a short German sentence, and the
// debug log keeps the detail.
#include <gtest/gtest.h>

#include "tests/reliability/http_visitor.h"
#include "tests/reliability/product_instance.h"
#include "tests/support/temp_folder.h"

namespace reliability {
namespace {

// A visitor from afar: the same loopback connection, under a public name.
std::unique_ptr<HttpVisitor> remoteVisitor(int port) {
    auto visitor = std::make_unique<HttpVisitor>(port);
    visitor->setHost("opac.example:" + std::to_string(port));
    return visitor;
}

std::string firstMessage(const HttpVisitor& visitor) {
    return visitor.messages().empty() ? "no message" : visitor.messages().front();
}

// Whether one of the visitor's messages contains part.
bool shows(const HttpVisitor& visitor, const std::string& part) {
    return std::any_of(
        visitor.messages().begin(), visitor.messages().end(),
        [&part](const std::string& text) { return text.find(part) != std::string::npos; });
}

TEST(ErrorDetail, AnUnusableDatabaseIsNamedOnlyToTheMachineItself) {
    testsupport::TempFolder folder;
    testsupport::writeFile(folder / "catalogue.fdb", "no database");
    ProductInstance product({.networkSettings = "", .catalogue = folder / "catalogue.fdb"});
    ASSERT_TRUE(product.serving()) << product.output();

    auto remote = remoteVisitor(product.port());
    ASSERT_EQ(remote->loadPage().status, 200);
    EXPECT_EQ(firstMessage(*remote),
              "Der Katalog ist zurzeit nicht erreichbar. Bitte versuchen Sie es später noch "
              "einmal.");
    EXPECT_EQ(remote->html().find(product.catalogue().string()), std::string::npos);

    HttpVisitor local(product.port());
    ASSERT_EQ(local.loadPage().status, 200);
    EXPECT_NE(firstMessage(local).find("Die Datenbank wurde unter " + product.catalogue().string() +
                                       " nicht gefunden."),
              std::string::npos)
        << firstMessage(local);
    EXPECT_NE(testsupport::readFile(product.debugLog()).find(product.catalogue().string()),
              std::string::npos);
}

TEST(ErrorDetail, TheEnginesMessageOnlyForTheMachineItselfOrWithDebug) {
    const std::string clause = "WHERE b.ID = 'keine Zahl'";
    const std::string shortText = "Bei der Abfrage des Katalogs ist ein Fehler aufgetreten.";
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "DEBUG=ON" : "DEBUG=OFF");
        ProductInstance product(
            {.networkSettings = "", .databaseSettings = debug ? "DEBUG=ON\r\n" : ""});
        ASSERT_TRUE(product.serving()) << product.output();
        auto remote = remoteVisitor(product.port());
        HttpVisitor local(product.port());
        for (HttpVisitor* visitor : {remote.get(), &local}) {
            ASSERT_EQ(visitor->loadPage().status, 200);
            visitor->click("bntSQL", {{"IWMemo1", clause}});
        }
        EXPECT_TRUE(shows(local, "conversion error"));
        EXPECT_EQ(shows(*remote, "conversion error"), debug);
        EXPECT_EQ(shows(*remote, shortText), !debug);
        EXPECT_NE(testsupport::readFile(product.debugLog()).find("conversion error"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace reliability
