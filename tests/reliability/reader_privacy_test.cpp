// Who sees borrowers' names, through the real program behind a trusted
// proxy on loopback that names each visitor: with [Privacy] ReaderNames=own
// only the borrower logged in and a visitor at the server machine itself;
// the free clause then asks nothing about readers. ReaderNames=all shows
// the names to everyone, as before.
#include <gtest/gtest.h>

#include "tests/reliability/product_test.h"

namespace reliability {
namespace {

const std::string kBorrower = "Schäfer, Anna";
constexpr int kLentTitle = 10;

// The demo catalogue with title 10 lent to Anna.
std::filesystem::path catalogueWithLending(const testsupport::TempFolder& folder) {
    std::filesystem::path path = folder / "lent.fdb";
    std::filesystem::copy_file(demoCatalogue(), path);
    runIsql(path, DatabasePath::Embedded,
            "update books set readerid = (select id from readers where username = 'anna'), "
            "date_out = current_date where id = " +
                std::to_string(kLentTitle) + ";\ncommit;\n");
    return path;
}

// One row of kVisitors; login and password are both null for visitors who stay anonymous.
struct Visitor {
    const char* who;
    const char* address;  // as the proxy names it
    const char* login;    // reader name and password, or none
    const char* password;
    bool seesNameWhenOwn;
};

const Visitor kVisitors[] = {
    {"anonymous", "203.0.113.7", nullptr, nullptr, false},
    {"another reader", "203.0.113.8", "bernd", "bernd123", false},
    {"the borrower", "203.0.113.9", "anna", "anna123", true},
    {"at the server machine", "127.0.0.1", nullptr, nullptr, true},
};

class ReaderPrivacy : public testing::TestWithParam<const char*> {
  protected:
    // folder is declared before product, so it is built first and catalogueWithLending(folder) can
    // copy into it here.
    ReaderPrivacy()
        : product({.networkSettings = "TrustedProxies=127.0.0.1\r\n",
                   // The section after [Database]'s lines.
                   .databaseSettings = std::string("[Privacy]\r\nReaderNames=") + GetParam() +
                                       "\r\n",
                   .catalogue = catalogueWithLending(folder)}) {}
    void SetUp() override { ASSERT_TRUE(product.serving()) << product.output(); }

    bool namesPrivate() const { return std::string(GetParam()) == "own"; }

    testsupport::TempFolder folder;
    ProductInstance product;
};

TEST_P(ReaderPrivacy, TheBorrowersNameInTheListAndTheDetails) {
    for (const Visitor& v : kVisitors) {
        SCOPED_TRACE(v.who);
        HttpVisitor visitor(product.port(), v.address);
        ASSERT_EQ(visitor.loadPage().status, 200);
        if (v.login) {
            visitor.click("btnLogin", {{"edName", v.login}, {"edPasswort", v.password}});
            // A failed login would leave "nicht angemeldet" on the page and make the checks below
            // meaningless.
            ASSERT_EQ(visitor.html().find("nicht angemeldet"), std::string::npos);
        }
        bool sees = !namesPrivate() || v.seesNameWhenOwn;

        visitor.click("bntSQL", {{"IWMemo1", "WHERE b.ID = " + std::to_string(kLentTitle)}});
        ASSERT_TRUE(visitor.messages().empty()) << visitor.messages().front();
        EXPECT_EQ(visitor.html().find(kBorrower) != std::string::npos, sees) << "grid";
        EXPECT_EQ(visitor.html().find(">ausgeliehen<") != std::string::npos, !sees) << "grid";

        // The details URL answers with a redirect, so loadPage reads the page the session then
        // shows.
        ASSERT_EQ(visitor.request("GET", "/titel/" + std::to_string(kLentTitle)).status, 303);
        visitor.loadPage();
        ASSERT_NE(visitor.html().find("ausgeliehen an:"), std::string::npos) << "details page";
        EXPECT_EQ(visitor.html().find(kBorrower) != std::string::npos, sees) << "details";
        EXPECT_EQ(visitor.html().find(">einen Leser<") != std::string::npos, !sees) << "details";
    }
}

TEST_P(ReaderPrivacy, TheFreeClauseAsksAboutReadersOnlyWhenNamesArePublic) {
    HttpVisitor visitor(product.port(), "127.0.0.1");
    ASSERT_EQ(visitor.loadPage().status, 200);
    // The clauses reach reader data in different spellings: a reader alias column, a longer column
    // name containing READERID, a bare READERID and a quoted "READERID".
    for (const char* clause : {"WHERE r.LastName = 'Schäfer'", "WHERE b.RESERVED_READERID <= 1",
                               "WHERE READERID IS NOT NULL", "WHERE b.\"READERID\" = 1"}) {
        SCOPED_TRACE(clause);
        visitor.click("bntSQL", {{"IWMemo1", clause}});
        if (namesPrivate()) {
            // Under "own" each clause must produce exactly one message, the refusal checked next.
            ASSERT_EQ(visitor.messages().size(), 1u);
            EXPECT_NE(visitor.messages().front().find("Die freie Bedingung darf nicht nach Lesern "
                                                      "fragen: "),
                      std::string::npos)
                << visitor.messages().front();
        } else {
            EXPECT_TRUE(visitor.messages().empty()) << visitor.messages().front();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ReaderNames, ReaderPrivacy, testing::Values("own", "all"));

}  // namespace
}  // namespace reliability
