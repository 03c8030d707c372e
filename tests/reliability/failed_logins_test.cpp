// Guessing a reader's password on the real program: 300 wrong passwords
// for one reader cost five looks into the database, then every attempt
// waits, in this session and in any other; the right password works once
// the wait is over. A name no reader has waits the same way.
#include <gtest/gtest.h>

#include <thread>

#include "tests/reliability/http_visitor.h"
#include "tests/reliability/product_instance.h"
#include "tests/support/temp_folder.h"

namespace reliability {
namespace {

const std::string kWrong = "Ungültiger Benutzername oder falsches Passwort";
const std::string kWaitStart =
    "Zu viele fehlgeschlagene Anmeldeversuche. Bitte versuchen Sie es in ";

std::string login(HttpVisitor& visitor, const std::string& name, const std::string& password) {
    visitor.click("btnLogin", {{"edName", name}, {"edPasswort", password}});
    return visitor.messages().empty() ? std::string() : visitor.messages().front();
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(FailedLogins, ThreeHundredWrongPasswordsThenTheRightOneAfterTheWait) {
    ProductInstance product;
    ASSERT_TRUE(product.serving()) << product.output();
    HttpVisitor guesser(product.port()), other(product.port());
    ASSERT_EQ(guesser.loadPage().status, 200);
    ASSERT_EQ(other.loadPage().status, 200);

    std::map<std::string, int> answers;
    for (int i = 0; i < 300; ++i) {
        std::string answer = login(guesser, "anna", "falsch" + std::to_string(i));
        ++answers[answer.starts_with(kWaitStart) ? kWaitStart : answer];
    }
    EXPECT_EQ(answers[kWrong], 5);
    EXPECT_EQ(answers[kWaitStart], 295);
    EXPECT_EQ(answers.size(), 2u) << "no other answer, and never a login";
    EXPECT_EQ(count(testsupport::readFile(product.debugLog()), "Logi fails"), 5)
        << "the database was asked five times";

    EXPECT_TRUE(login(other, "ANNA", "anna123").starts_with(kWaitStart))
        << "another session waits too, and the right password is not tried";
    for (int i = 0; i < 5; ++i) login(other, "niemand", "x");
    EXPECT_TRUE(login(other, "niemand", "x").starts_with(kWaitStart))
        << "a name nobody has waits alike";

    // Ten failures from this address make it wait 15 seconds as well.
    std::this_thread::sleep_for(std::chrono::seconds(16));
    EXPECT_EQ(login(guesser, "anna", "anna123"), "Sie wurden erfolgreich angemeldet");
}

}  // namespace
}  // namespace reliability
