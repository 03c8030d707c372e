// One reader's account is no other reader's to reach, on the real program,
// embedded and through the Firebird server on localhost: the reader data
// page gives no reader a user name another reader has (in any spelling the
// login takes for it, and not when several save at once), a name that
// several readers share logs nobody in and tells nothing about passwords,
// and every spelling of a name shares one count of failed logins.
#include <gtest/gtest.h>

#include <latch>
#include <map>
#include <memory>
#include <thread>

#include "tests/reliability/long_statement.h"
#include "tests/reliability/product_test.h"

namespace reliability {
namespace {

const std::string kLoggedIn = "Sie wurden erfolgreich angemeldet";
const std::string kWrong = "Ung\u00fcltiger Benutzername oder falsches Passwort";
const std::string kTaken =
    "Dieser User-Name ist bereits vergeben. Bitte w\u00e4hlen Sie einen anderen.";
const std::string kWaitStart =
    "Zu viele fehlgeschlagene Anmeldeversuche. Bitte versuchen Sie es in ";

std::string firstMessage(const HttpVisitor& visitor) {
    return visitor.messages().empty() ? std::string() : visitor.messages().front();
}

std::string login(HttpVisitor& visitor, const std::string& name, const std::string& password) {
    visitor.click("btnLogin", {{"edName", name}, {"edPasswort", password}});
    return firstMessage(visitor);
}

bool onDataPage(const HttpVisitor& visitor) {
    return visitor.html().find("btnSave") != std::string::npos;
}

// Logs the reader in and opens the reader data page.
bool openOwnData(HttpVisitor& visitor, const std::string& name, const std::string& password) {
    if (visitor.loadPage().status != 200 || login(visitor, name, password) != kLoggedIn)
        return false;
    visitor.click("IWLink1");
    return onDataPage(visitor);
}

// Changes the password field (as typing does), enters the user name and the
// password twice, and clicks "Speichern".
void save(HttpVisitor& visitor, const std::string& userName, const std::string& password) {
    Fields typed = visitor.tokens();
    typed.emplace_back("_ev", "edPasswort");
    visitor.request("POST", "/async", urlEncode(typed), "application/x-www-form-urlencoded");
    visitor.click(
        "btnSave",
        {{"edUsername", userName}, {"edPasswort", password}, {"edPWKontrolle", password}});
}

// Readers whose upper-cased user name is this one, trailing blanks ignored.
int readersNamed(const ProductInstance& product, DatabasePath database, const std::string& name) {
    std::string out = runIsql(product.catalogue(), database,
                              "set heading off;\nselect count(*) from readers where "
                              "upper(username) = upper('" +
                                  name + "');\n");
    return std::stoi(out.substr(out.find_first_of("0123456789")));
}

class ReaderAccounts : public testing::TestWithParam<DatabasePath> {
  protected:
    void SetUp() override {
        if (GetParam() == DatabasePath::LocalServer && !localServerAnswers())
            GTEST_SKIP() << "no Firebird server on localhost";
    }
    // Stops the program first when it opened the file itself, so that
    // isql may open it.
    int namedAfterwards(ProductInstance& product, const std::string& name) {
        if (GetParam() == DatabasePath::Embedded && product.running()) product.stop();
        return readersNamed(product, GetParam(), name);
    }
};

// Bernd tries to take Anna's user name, as it is and spelt as the login
// takes it too: refused every time, the page open with his entries, and
// Anna's login still hers. A name of his own is then saved.
TEST_P(ReaderAccounts, AnotherReadersNameIsRefusedInEverySpelling) {
    ProductInstance product({.database = GetParam()});
    ASSERT_TRUE(product.serving()) << product.output();
    HttpVisitor bernd(product.port());
    ASSERT_TRUE(openOwnData(bernd, "bernd", "bernd123"));

    for (const char* name : {"anna", "ANNA", "Anna ", "anna   "}) {
        SCOPED_TRACE(name);
        save(bernd, name, "geraten1");
        EXPECT_EQ(firstMessage(bernd), kTaken);
        ASSERT_TRUE(onDataPage(bernd)) << "the page stays open";
        EXPECT_EQ(inputValue(bernd.html(), "edUsername"), name) << "his entry is kept";
    }
    save(bernd, "bernd2", "neu12345");
    EXPECT_TRUE(bernd.messages().empty()) << firstMessage(bernd);
    EXPECT_FALSE(onDataPage(bernd)) << "saved: back on the catalogue page";

    HttpVisitor anna(product.port()), again(product.port());
    anna.loadPage();
    EXPECT_EQ(login(anna, "anna", "anna123"), kLoggedIn);
    again.loadPage();
    EXPECT_EQ(login(again, "bernd2", "neu12345"), kLoggedIn);
    EXPECT_EQ(namedAfterwards(product, "anna"), 1);
}

// Readers save one new name at the same moment, a round after another: in
// each round exactly one gets it. Through the server the sessions are
// spread over two program instances.
TEST_P(ReaderAccounts, RacingSavesOfOneNameLetExactlyOneThrough) {
    constexpr int kReaders = 8;
    constexpr int kRounds = 4;
    const bool server = GetParam() == DatabasePath::LocalServer;
    ProductInstance first(
        {.networkSettings = "NewSessionsPerMinute=0\r\n", .database = GetParam()});
    ASSERT_TRUE(first.serving()) << first.output();
    std::unique_ptr<ProductInstance> second;
    if (server) {
        // The second instance serves the catalogue the first handed to the
        // server.
        second = std::make_unique<ProductInstance>(
            ProductOptions{.networkSettings = "NewSessionsPerMinute=0\r\n",
                           .database = GetParam(),
                           .catalogue = first.catalogue(),
                           .sameCatalogue = true});
        ASSERT_TRUE(second->serving()) << second->output();
    }

    std::vector<std::unique_ptr<HttpVisitor>> readers;
    for (int i = 0; i < kReaders; ++i) {
        const ProductInstance& instance = server && i % 2 ? *second : first;
        readers.push_back(std::make_unique<HttpVisitor>(instance.port()));
        std::string name = "leser" + std::to_string(4 + i);
        ASSERT_TRUE(openOwnData(*readers.back(), name, name)) << name;
    }

    // The winner of a round leaves the race with the name.
    for (int round = 1; round <= kRounds; ++round) {
        const std::string name = "wettlauf" + std::to_string(round);
        std::latch start(static_cast<std::ptrdiff_t>(readers.size()));
        std::vector<std::thread> savers;
        for (auto& reader : readers)
            savers.emplace_back([&, visitor = reader.get()] {
                start.arrive_and_wait();
                save(*visitor, name, "pw" + name);
            });
        for (std::thread& saver : savers) saver.join();

        const std::size_t contenders = readers.size();
        std::erase_if(readers, [](const auto& reader) { return !onDataPage(*reader); });
        EXPECT_EQ(contenders - readers.size(), 1u) << name << ": saved once";
        for (auto& reader : readers) EXPECT_EQ(firstMessage(*reader), kTaken) << name;
    }
    if (second) second->stop();
    for (int round = 1; round <= kRounds; ++round)
        EXPECT_EQ(namedAfterwards(first, "wettlauf" + std::to_string(round)), 1) << round;
}

// A name that two readers have (the suite's desktop program does not
// prevent it) logs nobody in, whichever password is tried: Anna's, the
// other reader's or a wrong one get the same answer, so a reader who gave
// himself Anna's name learns nothing about her password. The debug log
// says why.
TEST_P(ReaderAccounts, ASharedNameLogsNobodyInAndAnswersEveryGuessAlike) {
    testsupport::TempFolder folder;
    std::filesystem::path catalogue = folder / "shared_name.fdb";
    std::filesystem::copy_file(demoCatalogue(), catalogue);
    // Bernd's row gets Anna's name with a trailing blank.
    runIsql(catalogue, DatabasePath::Embedded,
            "update readers set username = 'Anna ' where username = 'bernd';\ncommit;\n");
    ProductInstance product({.database = GetParam(), .catalogue = catalogue});
    ASSERT_TRUE(product.serving()) << product.output();

    std::map<std::string, std::string> answers;
    for (const char* guess : {"anna123", "bernd123", "falsch"}) {
        HttpVisitor visitor(product.port());
        visitor.loadPage();
        answers[guess] = login(visitor, "anna", guess);
        EXPECT_NE(visitor.html().find("nicht angemeldet"), std::string::npos) << guess;
    }
    for (const auto& [guess, answer] : answers) EXPECT_EQ(answer, kWrong) << guess;
    std::string log = testsupport::readFile(product.debugLog());
    EXPECT_NE(log.find("Anmeldung abgewiesen: 2 Leser haben diesen Benutzernamen"), std::string::npos);
    EXPECT_EQ(log.find("Login OK"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Database, ReaderAccounts,
                         testing::Values(DatabasePath::Embedded, DatabasePath::LocalServer),
                         [](const auto& info) {
                             return info.param == DatabasePath::Embedded ? "Embedded"
                                                                         : "LocalServer";
                         });

// Every spelling the database takes for one name counts against it: five
// failures spread over them make the right password wait too. A success
// forgets only its own name's failures.
TEST(ReaderAccountsThrottle, EverySpellingOfANameSharesOneCount) {
    ProductInstance product;
    ASSERT_TRUE(product.serving()) << product.output();
    HttpVisitor guesser(product.port()), bernd(product.port());
    guesser.loadPage();
    bernd.loadPage();

    for (const char* name : {"anna", "ANNA", "Anna "})
        EXPECT_EQ(login(guesser, name, "falsch"), kWrong) << name;
    EXPECT_EQ(login(bernd, "bernd", "bernd123"), kLoggedIn);
    for (const char* name : {"anna   ", "aNNa"})
        EXPECT_EQ(login(guesser, name, "falsch"), kWrong) << name;
    for (const char* name : {"anna ", "ANNA", "anna"})
        EXPECT_TRUE(login(guesser, name, "anna123").starts_with(kWaitStart)) << name;
}

}  // namespace
}  // namespace reliability
