// Reservations: the limit, titles held by others, the dates from the
// database, the own reservations list, releasing, and concurrent sessions.
#include <latch>
#include <map>
#include <thread>

#include "common/md5_hex.h"
#include "db/query.h"
#include "tests/pages/page_fixture.h"
#include "web/controls/memo.h"

namespace pagetest {
namespace {

using ::testing::ElementsAre;

// Expected box texts; kLimit spells out the limit of 5.
const char* const kDone = "Reservierung durchgeführt";
const char* const kLimit = "Sie dürfen nicht mehr als 5 Bücher reservieren!";
const char* const kHeld =
    "Reservierung nicht möglich, das Buch ist bereits von einem anderen Leser reserviert.";
const char* const kNoTitle = "Bitte wählen Sie zuerst einen Titel aus.";

// Turns the texts into box messages, keeping their order.
std::vector<ShownMessage> boxes(std::initializer_list<const char*> texts) {
    std::vector<ShownMessage> shown;
    for (const char* text : texts) shown.push_back({"box", text});
    return shown;
}

class Reservations : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        // Readers 3 to 10, named "leser3" to "leser10" with password "pw" and no first name, for
        // the concurrency test.
        for (int id = 3; id <= 10; ++id) {
            app->catalogue.executeAsOwner(
                "INSERT INTO readers (ID, LASTNAME, USERNAME, PASSWORD) VALUES (?, ?, ?, ?)",
                {std::int64_t{id}, "Leser " + std::to_string(id), "leser" + std::to_string(id),
                 common::MD5Hex("pw")});
        }
        // browser is anna (reader 1), and bernd is reader 2 in a second session, which loads the
        // page before logging in.
        bernd = app->newBrowser();
        bernd->get("/");
        login(*browser, "anna", "anna123");
        login(*bernd, "bernd", "bernd123");
    }

    static void login(webtest::InProcessBrowser& b, const std::string& name,
                      const std::string& password) {
        b.click("btnLogin", "", {{"edName", name}, {"edPasswort", password}});
    }

    // Makes the title the current row of the visitor's list.
    static void pick(webtest::InProcessBrowser& b, int id) {
        // Runs the list query with a WHERE on one ID, so that title is the only row and thus the
        // current one.
        b.click("bntSQL", "", {{"IWMemo1", "WHERE b.ID = " + std::to_string(id)}});
    }

    static std::vector<ShownMessage> reserve(webtest::InProcessBrowser& b, int id) {
        pick(b, id);
        // Reserving and releasing act on the list's current row, which pick has just set.
        b.click("btnReserve");
        return shownMessages(b.html());
    }

    static std::vector<ShownMessage> release(webtest::InProcessBrowser& b, int id) {
        pick(b, id);
        b.click("btnDelReserve");
        return shownMessages(b.html());
    }

    // A statement's single integer over a connection of the web account.
    std::int64_t number(const std::string& sql) {
        // Uses a connection of its own, configured for the web account, apart from the sessions'
        // queries; the value read is field 0 of the first row.
        db::Connection connection;
        app->catalogue.configure(connection);
        db::Query query("qryCheck", &connection);
        query.sql().add(sql);
        query.open();
        return query.field(0).asLargeInt();
    }

    std::int64_t reservationsOf(int reader) {
        return number("select count(*) from books where reserved_readerid = " +
                      std::to_string(reader));
    }

    std::int64_t holderOf(int title) {
        // coalesce makes a free title read as 0 instead of NULL.
        return number("select coalesce(reserved_readerid, 0) from books where id = " +
                      std::to_string(title));
    }

    std::unique_ptr<webtest::InProcessBrowser> bernd;
};

TEST_F(Reservations, FiveAtMostThenTheOwnListOrderedByTitle) {
    // Four reservations in an order other than the titles' order, then the fifth is watched
    // through the log.
    for (int id : {14, 12, 13, 11}) EXPECT_EQ(reserve(*browser, id), boxes({kDone})) << id;
    size_t mark = app->logMark();
    EXPECT_EQ(reserve(*browser, 10), boxes({kDone}));
    // After the fifth succeeds, btnMyReservedClick follows, so the answer shows the own
    // reservations; btnReserveClick itself is not among these lines.
    EXPECT_THAT(app->logSince(mark), ElementsAre("bntSQLClick", "IWAppFormRender",
                                                 "btnMyReservedClick", "IWAppFormRender"));
    // The own list is ordered by title, and for these five titles that is also ID order.
    EXPECT_EQ(resultIds(page()), (std::vector<int>{10, 11, 12, 13, 14}));
    // The first row is current, and BookID follows it.
    EXPECT_EQ(page().ZQuery1.recNo(), 1);
    EXPECT_EQ(user().BookID, 10);

    // The sixth is refused, and the title stays free.
    EXPECT_EQ(reserve(*browser, 15), boxes({kLimit}));
    EXPECT_EQ(holderOf(15), 0);
    EXPECT_EQ(reservationsOf(1), 5);
    // The same title again is a renewal, not a sixth reservation.
    EXPECT_EQ(reserve(*browser, 12), boxes({kLimit}));
}

TEST_F(Reservations, TitleHeldByOneReaderIsRefusedToAnotherAndRenewedForItsHolder) {
    reserve(*browser, 20);
    // Moves anna's period into the past; the title still counts as held because its reader is set.
    app->catalogue.executeAsOwner(
        "UPDATE books SET reserved_from = DATE '2020-01-01', reserved_until = DATE '2020-01-15' "
        "WHERE id = 20");
    EXPECT_EQ(reserve(*bernd, 20), boxes({kHeld}));
    EXPECT_EQ(holderOf(20), 1);
    // Its holder may reserve again, and the dates are set anew.
    EXPECT_EQ(reserve(*browser, 20), boxes({kDone}));
    // From the database's date, for the settings' 14 days.
    EXPECT_EQ(number("select count(*) from books where id = 20 and reserved_from = current_date "
                     "and reserved_until = current_date + 14"),
              1);
}

TEST_F(Reservations, TitleDeletedSinceTheListShowedItIsSaidToBeGone) {
    // The title is current in anna's list and is then deleted before she clicks.
    pick(*browser, 31);
    app->catalogue.executeAsOwner("DELETE FROM books WHERE id = 31");
    browser->click("btnReserve");
    EXPECT_EQ(shownMessages(browser->html()),
              boxes({"Reservierung nicht möglich, der Titel ist nicht mehr im Katalog."}));
    EXPECT_EQ(reservationsOf(1), 0);
}

TEST_F(Reservations, StartDateWithoutReaderDoesNotBlock) {
    // Only a start date, with no reader, so the title counts as free.
    app->catalogue.executeAsOwner(
        "UPDATE books SET reserved_from = DATE '2024-03-01' WHERE id = 30");
    EXPECT_EQ(reserve(*bernd, 30), boxes({kDone}));
    EXPECT_EQ(holderOf(30), 2);
}

TEST_F(Reservations, LargestReservationTimeAndNoneWithoutSettings) {
    // A second settings row with 21 days; the reservation takes the larger of 21 and the fixture's
    // 14.
    app->catalogue.executeAsOwner("INSERT INTO settings (ID, RES_TIME) VALUES (2, 21)");
    reserve(*browser, 40);
    EXPECT_EQ(number("select reserved_until - reserved_from from books where id = 40"), 21);
    // With no settings rows at all the reservation is still made, with reserved_until left NULL.
    app->catalogue.executeAsOwner("DELETE FROM settings");
    EXPECT_EQ(reserve(*browser, 41), boxes({kDone}));
    EXPECT_EQ(number("select count(*) from books where id = 41 and reserved_from = current_date "
                     "and reserved_until is null"),
              1);
}

TEST_F(Reservations, OwnListWithoutReservationsIsEmpty) {
    // BookID is preset to 33 so that resetting it to 0 on an empty list is visible.
    user().BookID = 33;
    browser->click("btnMyReserved");
    EXPECT_TRUE(page().ZQuery1.isOpen());
    EXPECT_EQ(resultIds(page()), std::vector<int>{});
    EXPECT_EQ(user().BookID, 0);
    EXPECT_EQ(page().ZQuery1.sql().lines().back(), "ORDER BY b.Title");
    // lines()[8] is the statement's ninth line, where the reader filter is bound as a parameter.
    EXPECT_EQ(page().ZQuery1.sql().lines()[8], "WHERE b.reserved_readerid = ?");
}

TEST_F(Reservations, ReleasingOnlyTheOwnReservation) {
    reserve(*browser, 50);
    reserve(*browser, 51);
    size_t mark = app->logMark();
    // bernd tries 50, which anna holds, then 52, which nobody holds.
    EXPECT_EQ(release(*bernd, 50), boxes({"Diese Reservierung gehört nicht Ihnen."}));
    EXPECT_EQ(release(*bernd, 52), boxes({"Dieser Titel ist nicht reserviert."}));
    EXPECT_EQ(holderOf(50), 1);
    EXPECT_EQ(release(*browser, 50), boxes({"Reservierung gelöscht"}));
    EXPECT_EQ(holderOf(50), 0);
    EXPECT_EQ(number("select count(*) from books where id = 50 and reserved_from is null and "
                     "reserved_until is null"),
              1);
    // After the release, anna's answer lists only her remaining reservation, 51.
    EXPECT_EQ(resultIds(page()), std::vector<int>{51});
    std::vector<std::string> log = app->logSince(mark);
    // All three release clicks reach the handler, refused ones included.
    EXPECT_EQ(std::count(log.begin(), log.end(), "btnDelReserveClick"), 3);
}

TEST_F(Reservations, NotLoggedInOrNoTitleWritesNothing) {
    reserve(*browser, 60);
    // The buttons are disabled for a visitor who is not logged in; the
    // handlers check on their own all the same.
    login(*browser, "anna", "falsch");
    std::vector<std::string> shown;
    // The buttons are disabled now, so the handlers are called directly inside a request.
    inRequest([&](pages::TfrmBuchliste& p) {
        p.btnReserveClick();
        p.btnDelReserveClick();
        p.btnMyReservedClick();
    });
    // The three boxes raised inside inRequest show up in the next answer.
    browser->get("/");
    EXPECT_EQ(shownMessages(browser->html()),
              boxes({"Um ein Buch zu reservieren müssen Sie sich zuerst anmelden!",
                     "Sie müssen angemeldet sein, um eine Reservierung zu löschen.",
                     "Sie müssen angemeldet sein um Ihre Reservierungen anzuzeigen!"}));
    EXPECT_EQ(holderOf(60), 1);

    // Logged in, with an empty list.
    bernd->click("bntSQL", "", {{"IWMemo1", "WHERE b.ID = 4711"}});
    bernd->click("btnReserve");
    EXPECT_EQ(shownMessages(bernd->html()), boxes({kNoTitle}));
    bernd->click("btnDelReserve");
    EXPECT_EQ(shownMessages(bernd->html()), boxes({kNoTitle}));
    EXPECT_EQ(reservationsOf(2), 0);
}

// Runs each visitor's click on a thread of its own, all let go at once.
void clickAtOnce(std::vector<std::unique_ptr<webtest::InProcessBrowser>>& visitors,
                 const std::string& control) {
    // Every thread waits at the latch until all have arrived, so the clicks start together; they
    // are joined before return, which keeps the captured references valid.
    std::latch start(static_cast<std::ptrdiff_t>(visitors.size()));
    std::vector<std::thread> threads;
    for (auto& visitor : visitors) {
        threads.emplace_back([&start, &visitor, &control] {
            start.arrive_and_wait();
            visitor->click(control);
        });
    }
    for (std::thread& thread : threads) thread.join();
}

// How many visitors' answers show each message.
std::map<std::string, int> tally(
    std::vector<std::unique_ptr<webtest::InProcessBrowser>>& visitors) {
    std::map<std::string, int> count;
    for (auto& visitor : visitors) {
        std::vector<ShownMessage> shown = shownMessages(visitor->html());
        // A single message counts under its text; anything else counts as, for example, "(0
        // messages)".
        ++count[shown.size() == 1 ? shown[0].text
                                  : "(" + std::to_string(shown.size()) + " messages)"];
    }
    return count;
}

TEST_F(Reservations, ConcurrentSessionsNeverShareATitleOrPassTheLimit) {
    // Eight readers reach for the same free title at once, several times.
    std::vector<std::unique_ptr<webtest::InProcessBrowser>> readers;
    for (int id = 3; id <= 10; ++id) {
        readers.push_back(app->newBrowser());
        readers.back()->get("/");
        login(*readers.back(), "leser" + std::to_string(id), "pw");
    }
    for (int title = 70; title < 74; ++title) {
        // All eight pick the same title and click together: one reservation succeeds and seven are
        // refused as held.
        for (auto& reader : readers) pick(*reader, title);
        clickAtOnce(readers, "btnReserve");
        EXPECT_EQ(tally(readers), (std::map<std::string, int>{{kDone, 1}, {kHeld, 7}})) << title;
        // The holder is one of readers 3 to 10, hence at least 3.
        EXPECT_GE(holderOf(title), 3);
    }
    // Titles 70 to 73 are held once each, which gives 4.
    EXPECT_EQ(number("select count(*) from books where reserved_readerid is not null"), 4);

    // One reader reserves eight titles from eight sessions at once: five
    // get through.
    std::vector<std::unique_ptr<webtest::InProcessBrowser>> sessions;
    for (int i = 0; i < 8; ++i) {
        sessions.push_back(app->newBrowser());
        sessions.back()->get("/");
        login(*sessions.back(), "anna", "anna123");
    }
    for (int round = 0; round < 3; ++round) {
        // Each round clears anna's reservations, so she starts from 0; her eight sessions pick
        // titles 80 to 87, and the limit lets exactly 5 through.
        app->catalogue.executeAsOwner(
            "UPDATE books SET reserved_from = NULL, reserved_until = NULL, reserved_readerid = "
            "NULL "
            "WHERE reserved_readerid = 1");
        for (int i = 0; i < 8; ++i) pick(*sessions[static_cast<size_t>(i)], 80 + i);
        clickAtOnce(sessions, "btnReserve");
        EXPECT_EQ(tally(sessions), (std::map<std::string, int>{{kDone, 5}, {kLimit, 3}})) << round;
        EXPECT_EQ(reservationsOf(1), 5) << round;
    }
}

}  // namespace
}  // namespace pagetest
