// "Meine Ausleihen": the logged-in reader's own loans only, the next due
// first, overdue ones marked in words; none gives a message; a visitor who
// is not logged in gets no list.
#include "pages/loans_page.h"
#include "db/query.h"
#include "tests/pages/page_fixture.h"
#include "web/controls/data_grid.h"
#include "web/controls/label.h"
#include "web/page/session.h"

namespace pagetest {
namespace {

class LoansPage : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        // Anna (1) has title 1 lent without a due date (from the fixture),
        // title 5 due in three days and title 6 two days overdue; Bernd (2)
        // has title 7.
        app->catalogue.executeAsOwner(
            "UPDATE books SET readerid = 1, date_out = current_date - 25, "
            "date_back = current_date + 3 WHERE id = 5");
        app->catalogue.executeAsOwner(
            "UPDATE books SET readerid = 1, date_out = current_date - 30, "
            "date_back = current_date - 2 WHERE id = 6");
        app->catalogue.executeAsOwner(
            "UPDATE books SET readerid = 2, date_out = current_date, "
            "date_back = current_date + 28 WHERE id = 7");
    }

    void login(const std::string& name, const std::string& password) {
        browser->click("btnLogin", "", {{"edName", name}, {"edPasswort", password}});
    }

    pages::TfrmLoans* loansPage() {
        return dynamic_cast<pages::TfrmLoans*>(app->sessionOf(*browser)->activeForm());
    }

    // The list's rows as "id|title|author|out|back|note".
    std::vector<std::string> shownRows() {
        pages::TfrmLoans& page = *loansPage();
        std::vector<std::string> rows;
        for (int row = 1; page.shownLoans.rowExists(row); ++row) {
            std::string line = page.shownLoans.value(row, "ID");
            for (const char* column : {"TITLE", "AUTHORNAME", "DATE_OUT", "DATE_BACK", "OVERDUE"})
                line += "|" + page.shownLoans.text(row, column);
            rows.push_back(line);
        }
        return rows;
    }

    // A date the database computes, as the list shows it.
    std::string dateText(const std::string& expression) {
        db::Connection connection;
        app->catalogue.configure(connection);
        db::Query query("qryDate", &connection);
        query.sql().add("select " + expression + " from rdb$database");
        query.open();
        return query.field(0).displayText();
    }
};

TEST_F(LoansPage, TheReadersOwnLoansNextDueFirstWithTheOverdueOneMarked) {
    login("anna", "anna123");
    size_t mark = app->logMark();
    browser->click("btnMyLoans");
    EXPECT_EQ(app->logSince(mark).front(), "btnMyLoansClick");
    ASSERT_NE(loansPage(), nullptr);

    // The reader's id is bound, not written into the statement.
    const db::Query& query = loansPage()->qryLoans;
    EXPECT_NE(query.sql().text().find("WHERE b.READERID = ?"), std::string::npos);
    EXPECT_EQ(query.sql().text().find("= 1"), std::string::npos);

    const std::string title1 = "1|Die Straße der Bäume|";
    std::vector<std::string> rows = shownRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].starts_with("6|")) << rows[0];
    EXPECT_TRUE(rows[0].ends_with("|" + dateText("current_date - 30") + "|" +
                                  dateText("current_date - 2") + "|\u00fcberf\u00e4llig seit " +
                                  dateText("current_date - 1")))
        << rows[0];
    EXPECT_TRUE(rows[1].starts_with("5|")) << rows[1];
    EXPECT_TRUE(rows[1].ends_with("|" + dateText("current_date + 3") + "|")) << rows[1];
    // No due date: last, and not overdue.
    EXPECT_TRUE(rows[2].starts_with(title1)) << rows[2];
    EXPECT_TRUE(rows[2].ends_with("|24.03.2024||")) << rows[2];

    EXPECT_NE(browser->html().find("\u00fcberf\u00e4llig seit " + dateText("current_date - 1")),
              std::string::npos);
    EXPECT_FALSE(loansPage()->lblNoLoans->visible());

    browser->click("IWButton1");
    EXPECT_EQ(loansPage(), nullptr);
    EXPECT_NE(browser->html().find("id=\"btnMyLoans\""), std::string::npos);
}

TEST_F(LoansPage, AnotherReaderSeesOnlyHisOwnAndNoneGivesAMessage) {
    login("bernd", "bernd123");
    browser->click("btnMyLoans");
    std::vector<std::string> rows = shownRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].starts_with("7|")) << rows[0];
    browser->click("IWButton1");

    app->catalogue.executeAsOwner("UPDATE books SET readerid = NULL WHERE readerid = 2");
    browser->click("btnMyLoans");
    EXPECT_TRUE(shownRows().empty());
    EXPECT_TRUE(loansPage()->lblNoLoans->visible());
    EXPECT_FALSE(loansPage()->grdLoans->visible());
    EXPECT_NE(browser->html().find("Sie haben zurzeit keine Titel ausgeliehen."),
              std::string::npos);
}

TEST_F(LoansPage, NotLoggedInNoList) {
    // The button is disabled; a post of its event all the same gets a
    // message and no page.
    EXPECT_NE(browser->html().find("id=\"btnMyLoans\""), std::string::npos);
    const std::vector<ShownMessage> refused = {
        {"box", "Sie m\u00fcssen angemeldet sein um Ihre Ausleihen anzuzeigen!"}};
    inRequest([](pages::TfrmBuchliste& page) { page.btnMyLoansClick(); });
    EXPECT_EQ(loansPage(), nullptr);
    browser->get("/");
    EXPECT_EQ(shownMessages(browser->html()), refused);

    // Nor after a failed login, which logs the reader out.
    login("anna", "anna123");
    login("anna", "falsch");
    inRequest([](pages::TfrmBuchliste& page) { page.btnMyLoansClick(); });
    EXPECT_EQ(loansPage(), nullptr);
    browser->get("/");
    EXPECT_EQ(shownMessages(browser->html()), refused);
}

}  // namespace
}  // namespace pagetest
