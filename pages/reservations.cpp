// Reservations of the logged-in reader: reserving the current title,
// listing the reader's own reservations, releasing one.
#include "db/errors.h"
#include "db/write_transaction.h"
#include "pages/catalogue_index_use.h"
#include "pages/main_unit.h"
#include "server/user_session.h"
#include "web/page/session.h"

namespace pages {

namespace {

// Also written as 5 in the limit message shown by btnReserveClick.
constexpr int kMaxReservations = 5;
// Each further attempt follows a concurrent reservation of the same reader
// or title that got through first.
constexpr int kAttempts = 20;

constexpr const char* kNoTitle = "Bitte w\u00e4hlen Sie zuerst einen Titel aus.";
constexpr const char* kHeldByAnother =
    "Reservierung nicht m\u00f6glich, das Buch ist bereits von einem anderen Leser reserviert.";
constexpr const char* kTitleGone =
    "Reservierung nicht m\u00f6glich, der Titel ist nicht mehr im Katalog.";

// Locking the reader's row queues every reservation of one reader behind
// the other, whichever session or connection it comes from.
constexpr const char* kLockReader = "select id from readers where id=? with lock";
// Counts every title the reader has reserved; with the limit at 5, a reader holding 5 is refused a
// sixth.
constexpr const char* kCountReservations =
    "select count (*) as Anzahl from books where reserved_readerid=?";
// A title reserved by this reader himself is not counted, so reserving it again goes on to refresh
// its dates.
constexpr const char* kCountHeldByAnother =
    "Select count(*) as Anzahl from books where reserved_from is not null\n"
    "and reserved_readerId != ?\n"
    "and id=?";
// Writes only while no other reader holds the title, so that a reservation
// made since the check cannot be overwritten.
constexpr const char* kReserve =
    "Update books Set\n"
    "reserved_from = current_date,\n"
    "reserved_until = current_date+(select max(RES_TIME) from SETTINGS),\n"
    "reserved_ReaderID = ?\n"
    "WHERE id=?\n"
    "and (reserved_from is null or reserved_readerid = ? or reserved_readerid is null)";
// Releases only the reader's own reservation.
constexpr const char* kRelease =
    "Update books Set\n"
    "reserved_from = null,\n"
    "reserved_until = null,\n"
    "reserved_ReaderID = null\n"
    "WHERE id=?\n"
    "and reserved_readerid = ?";

// Tells a title deleted since the list was shown apart from one another reader took.
constexpr const char* kTitleExists = "select count(*) from books where id=?";

enum class Outcome { Reserved, LimitReached, NoTitle, HeldByAnother, TitleGone };

// The limit test, the conflict test and the reservation as one transaction.
Outcome reserve(db::Connection& connection, std::int64_t reader,
                std::optional<std::int32_t> title) {
    // Every select and the update run in one transaction; each early return leaves it without a
    // commit, so only a reservation that was written is committed.
    db::WriteTransaction step(connection);
    // The lock comes first, so the count below cannot race another session's reservation for the
    // same reader.
    step.selectInteger(kLockReader, {reader});
    // The limit is tested before the title, so a reader at the limit hears about the limit even
    // with no title chosen.
    if (step.selectInteger(kCountReservations, {reader}).value_or(0) >= kMaxReservations)
        return Outcome::LimitReached;
    if (!title) return Outcome::NoTitle;
    std::int64_t id = *title;
    if (step.selectInteger(kCountHeldByAnother, {reader, id}).value_or(0) > 0)
        return Outcome::HeldByAnother;
    // The parameters follow the statement's placeholders: the reader for reserved_ReaderID, the
    // title id, then the reader again for the own-reservation test.
    if (step.execute(kReserve, {reader, id, reader}) == 0)
        // Nothing written: another reader holds it, or it was deleted since
        // the list showed it.
        return step.selectInteger(kTitleExists, {id}).value_or(0) > 0 ? Outcome::HeldByAnother
                                                                      : Outcome::TitleGone;
    step.commit();
    return Outcome::Reserved;
}

}  // namespace

// A UserID of 0 or below counts as not logged in, as in UpdateLoginState.
void TfrmBuchliste::btnReserveClick() {
    const server::TIWUserSession& user = server::sessionOf(session());
    if (user.UserID <= 0) {
        session().showMessage("Um ein Buch zu reservieren m\u00fcssen Sie sich zuerst anmelden!");
        return;
    }
    const std::optional<std::int32_t> title = currentTitleId();
    Outcome outcome = Outcome::Reserved;
    // Retries the whole transaction while the database reports a conflict: after the twentieth
    // conflict, or at once on any other error, the exception leaves the handler.
    for (int attempt = 1;; ++attempt) {
        try {
            // Each attempt uses the title chosen before the loop, so a retry reserves the same
            // title.
            outcome = reserve(server::sessionOf(session()).ZConnection1, user.UserID, title);
            break;
        } catch (const db::FirebirdError& error) {
            if (!db::WriteTransaction::isConflict(error) || attempt == kAttempts) throw;
        }
    }
    switch (outcome) {
        case Outcome::LimitReached:
            session().showMessage("Sie d\u00fcrfen nicht mehr als 5 B\u00fccher reservieren!");
            return;
        case Outcome::NoTitle:
            session().showMessage(kNoTitle);
            return;
        case Outcome::HeldByAnother:
            session().showMessage(kHeldByAnother);
            return;
        case Outcome::TitleGone:
            session().showMessage(kTitleGone);
            return;
        case Outcome::Reserved:
            break;
    }
    // Only a written reservation reaches catalogueWritten; the reader's own reservations are then
    // listed.
    catalogueWritten();
    session().showMessage("Reservierung durchgef\u00fchrt");
    btnMyReservedClick();
}

void TfrmBuchliste::btnMyReservedClick() {
    log("btnMyReservedClick");
    const server::TIWUserSession& user = server::sessionOf(session());
    if (user.UserID <= 0) {
        session().showMessage("Sie m\u00fcssen angemeldet sein um Ihre Reservierungen anzuzeigen!");
        return;
    }
    // Replaces the result list with the reader's reservations in title order and moves to its
    // first row.
    startResultList();
    ZQuery1.sql().add("WHERE b.reserved_readerid = ?");
    ZQuery1.sql().add("ORDER BY b.Title");
    ZQuery1.params().at(0).setAsInteger(user.UserID);
    ZQuery1.open();
    btnStartClick();
}

void TfrmBuchliste::btnDelReserveClick() {
    log("btnDelReserveClick");
    const server::TIWUserSession& user = server::sessionOf(session());
    if (user.UserID <= 0) {
        session().showMessage(
            "Sie m\u00fcssen angemeldet sein, um eine Reservierung zu l\u00f6schen.");
        return;
    }
    const std::optional<std::int32_t> title = currentTitleId();
    if (!title) {
        session().showMessage(kNoTitle);
        return;
    }
    // Releases in one statement; the reader test in its condition leaves a title reserved by
    // someone else untouched, and then no rows are affected.
    ZQuery2.close();
    ZQuery2.sql().clear();
    ZQuery2.sql().add(kRelease);
    ZQuery2.params().at(0).setAsInteger(*title);
    ZQuery2.params().at(1).setAsInteger(user.UserID);
    ZQuery2.execute();
    if (ZQuery2.rowsAffected() > 0) catalogueWritten();
    // The follow-up select tells the cases apart: a reserved_readerid that is set means another
    // reader holds the title; a deleted title and one with no reserver both read as not reserved.
    if (ZQuery2.rowsAffected() == 0) {
        // Nothing written: say why.
        ZQuery2.sql().clear();
        ZQuery2.sql().add("select reserved_readerid from books where id=?");
        ZQuery2.params().at(0).setAsInteger(*title);
        ZQuery2.open();
        bool held = !ZQuery2.isEmpty() && !ZQuery2.fieldByName("reserved_readerid").isNull();
        ZQuery2.close();
        session().showMessage(held ? "Diese Reservierung geh\u00f6rt nicht Ihnen."
                                   : "Dieser Titel ist nicht reserviert.");
        return;
    }
    session().showMessage("Reservierung gel\u00f6scht");
    btnMyReservedClick();
}

}  // namespace pages
