// The Firebird server on localhost stopped under a visitor's session and
// started again: the visitor sees the error, the program does not end, and
// the same session works again without a restart. A reservation cut off by
// the fault is either made whole or not at all.
//
// These tests stop the shared server and run alone (RUN_SERIAL); they are
// skipped where no server runs. The server is always left running.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <regex>
#include <thread>

#include "tests/reliability/http_visitor.h"
#include "tests/reliability/product_instance.h"

namespace reliability {
namespace {

bool serverRunning() {
    return std::system(FIREBIRD_SERVER_SCRIPT " status >/dev/null 2>&1") == 0;
}

bool serverCommand(const std::string& command) {
    return std::system((FIREBIRD_SERVER_SCRIPT " " + command + " >/dev/null").c_str()) == 0;
}

// Whatever a test did, the server runs again afterwards.
struct ServerRestorer {
    ~ServerRestorer() {
        if (!serverRunning()) serverCommand("start");
    }
};

// The value of a column in isql's "set list on" output.
std::string listValue(const std::string& output, const std::string& column) {
    std::smatch match;
    std::regex pattern("(^|\\n)" + column + "\\s+([^\\n]*)");
    return std::regex_search(output, match, pattern) ? match[2].str() : std::string();
}

class DatabaseFault : public testing::Test {
  protected:
    void SetUp() override {
        if (!serverRunning()) GTEST_SKIP() << "no Firebird server on localhost";
        product = std::make_unique<ProductInstance>(ProductOptions{"", DatabasePath::LocalServer});
        ASSERT_TRUE(product->serving()) << product->output();
        visitor = std::make_unique<HttpVisitor>(product->port());
        ASSERT_EQ(visitor->loadPage().status, 200);
        ASSERT_EQ(
            visitor->click("btnLogin", {{"edName", "anna"}, {"edPasswort", "anna123"}}).status,
            303);
        ASSERT_EQ(visitor->messages(),
                  std::vector<std::string>{"Sie wurden erfolgreich angemeldet"});
    }

    std::string sql(const std::string& script) {
        return runIsql(product->catalogue(), DatabasePath::LocalServer, "set list on;\n" + script);
    }

    ServerRestorer restorer;
    std::unique_ptr<ProductInstance> product;
    std::unique_ptr<HttpVisitor> visitor;
};

TEST_F(DatabaseFault, TheVisitorIsToldAndTheSameSessionWorksOnceTheServerIsBack) {
    ASSERT_EQ(visitor->click("btnFilter", {{"edFilter", "a"}}).status, 303);
    ASSERT_NE(visitor->html().find("tx-cur"), std::string::npos);

    ASSERT_TRUE(serverCommand("stop"));
    EXPECT_EQ(visitor->click("btnFilter", {{"edFilter", "e"}}).status, 303);
    ASSERT_FALSE(visitor->messages().empty()) << "the visitor sees the database error";
    std::printf("while the server was away the visitor saw: %s\n", visitor->messages()[0].c_str());
    EXPECT_TRUE(product->running()) << product->output();
    HttpVisitor newcomer(product->port());
    EXPECT_EQ(newcomer.loadPage().status, 200) << "a new visitor still gets the page";
    EXPECT_FALSE(newcomer.messages().empty()) << "with the message that the database is missing";

    ASSERT_TRUE(serverCommand("start"));
    EXPECT_EQ(visitor->click("btnFilter", {{"edFilter", "e"}}).status, 303);
    EXPECT_TRUE(visitor->messages().empty()) << visitor->messages().front();
    EXPECT_NE(visitor->html().find("tx-cur"), std::string::npos) << "the search works again";
    EXPECT_EQ(visitor->click("btnMyReserved").status, 303);
    EXPECT_TRUE(visitor->messages().empty()) << "still logged in: " << visitor->messages().front();
    EXPECT_TRUE(product->running());
}

TEST_F(DatabaseFault, AReservationCutOffByTheFaultIsWholeOrNotMade) {
    std::string reader =
        listValue(sql("select id from readers where upper(username)='ANNA';"), "ID");
    std::string title =
        listValue(sql("select first 1 id from books where reserved_from is null and "
                      "reserved_readerid is null order by id;"),
                  "ID");
    ASSERT_FALSE(reader.empty());
    ASSERT_FALSE(title.empty());
    ASSERT_EQ(visitor->click("bntSQL", {{"IWMemo1", "WHERE b.id = " + title}}).status, 303);
    ASSERT_NE(visitor->html().find("tx-cur"), std::string::npos);

    // Another program holds the reader's row: the reservation waits for it
    // inside its transaction when the server goes away.
    std::string holder = "isql-fb -q -user TAMRIX -password '" + webPassword() +
                         "' 'localhost:" + product->catalogue().string() + "' >/dev/null 2>&1";
    FILE* lock = ::popen(holder.c_str(), "w");
    ASSERT_NE(lock, nullptr);
    std::fprintf(lock, "set transaction wait;\nselect id from readers where id=%s with lock;\n",
                 reader.c_str());
    std::fflush(lock);
    std::this_thread::sleep_for(std::chrono::seconds(1));

    auto reserving =
        std::async(std::launch::async, [this] { return visitor->click("btnReserve"); });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(reserving.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the reservation waits for the reader's row";
    ASSERT_TRUE(serverCommand("stop"));
    HttpAnswer answer = reserving.get();
    ::pclose(lock);
    EXPECT_EQ(answer.status, 303);
    EXPECT_FALSE(visitor->messages().empty());
    EXPECT_TRUE(product->running()) << product->output();

    ASSERT_TRUE(serverCommand("start"));
    auto row = [&] {
        return sql("select reserved_from, reserved_until, reserved_readerid from books where id=" +
                   title + ";");
    };
    std::string after = row();
    bool none = listValue(after, "RESERVED_FROM") == "<null>" &&
                listValue(after, "RESERVED_UNTIL") == "<null>" &&
                listValue(after, "RESERVED_READERID") == "<null>";
    bool whole = listValue(after, "RESERVED_FROM") != "<null>" &&
                 listValue(after, "RESERVED_UNTIL") != "<null>" &&
                 listValue(after, "RESERVED_READERID") == reader;
    EXPECT_TRUE(none || whole) << after;
    std::printf("the reservation cut off by the fault was %s\n", none ? "not made" : "made whole");

    // The same session reserves the title once the server is back.
    ASSERT_EQ(visitor->click("bntSQL", {{"IWMemo1", "WHERE b.id = " + title}}).status, 303);
    EXPECT_EQ(visitor->click("btnReserve").status, 303);
    EXPECT_EQ(visitor->messages(), std::vector<std::string>{"Reservierung durchgef\u00fchrt"});
    EXPECT_EQ(listValue(row(), "RESERVED_READERID"), reader);
}

}  // namespace
}  // namespace reliability
