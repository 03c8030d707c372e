// The reader login: the look-up in the readers table, and the login box
// that shows who is logged in and enables what needs a logged-in reader.
#include "common/adsi.h"
#include "common/md5_hex.h"
#include "common/upper_case.h"
#include "pages/main_unit.h"
#include "server/login_throttle.h"
#include "server/server_controller.h"
#include "server/user_session.h"
#include "web/controls/button.h"
#include "web/controls/edit.h"
#include "web/controls/fold_button.h"
#include "web/controls/label.h"
#include "web/controls/link.h"
#include "web/page/session.h"

namespace pages {

namespace {

// Both statements keep their select list and compare upper(username) with
// an upper-cased name as text; the name and the digest are parameters. The
// cast gives the name room for any length (a parameter would otherwise take
// the column's length and a longer name would fail instead of not matching).
constexpr const char* kNameAndPassword =
    "select id, lastname, firstname from readers where upper(username)=cast(? as varchar(8191))"
    " AND Password = ?";
constexpr const char* kAccount =
    "select id, lastname, firstname from readers where upper(username)=cast(? as varchar(8191))";
// How many readers the typed name names, whatever their passwords. A name
// that several readers share logs nobody in: otherwise a reader who gave
// himself another's name could try passwords for it through whose account
// the login opens. It runs for every attempt by name, so that a shared
// name costs the same time as a wrong password.
constexpr const char* kReadersNamed =
    "select count(*) from readers where upper(username)=cast(? as varchar(8191))";

// The same for every name, known or not.
std::string waitMessage(std::chrono::seconds wait) {
    std::string span = wait.count() < 120 ? std::to_string(wait.count()) + " Sekunden"
                                          : std::to_string((wait.count() + 59) / 60) + " Minuten";
    return "Zu viele fehlgeschlagene Anmeldeversuche. Bitte versuchen Sie es in " + span +
           " noch einmal.";
}

}  // namespace

void TfrmBuchliste::btnLoginClick() {
    log("btnLoginClick");
    // Narrow screens answer a login with the fold open: the login box with
    // its result, and the reader's buttons.
    btnMore->openInNextAnswer();
    // The server account's name logs in without a password, but only a
    // visitor at the server machine itself: for anyone else it is empty.
    common::TADSI directory;
    const std::string account =
        session().isLocalPeer() ? directory.CurrentUserName() : std::string();
    const std::string accountUpper = common::upperCase(account);
    // The password is never logged.
    log("ADSI_UserName= " + account + "    edName.Text= " + edName->text());

    server::TIWUserSession& user = server::sessionOf(session());
    server::LoginThrottle& throttle = user.controller().loginThrottle();
    const std::string nameUpper = common::upperCase(edName->text());
    const std::string nameKey = server::LoginThrottle::nameKey(edName->text());
    if (std::chrono::seconds wait = throttle.waitFor(nameKey, session().peerAddress());
        wait.count() > 0) {
        user.UserID = 0;
        session().showMessage(waitMessage(wait));
        log("Anmeldung abgewiesen: zu viele Fehlversuche");
        UpdateLoginState();
        return;
    }

    ZQuery2.close();
    ZQuery2.sql().clear();
    const std::string digest = common::MD5Hex(edPasswort->text());
    const std::string& name = edName->text();

    int rows = 0;
    std::int64_t readersNamed = 0;
    // The key whose failures a success forgets: that of the name the
    // statement looked up, which is the reader's own.
    std::string successKey;
    if (!name.empty() && (!edPasswort->text().empty() || accountUpper.empty())) {
        ZQuery2.sql().add(kNameAndPassword);
        ZQuery2.params().at(0).setAsString(nameUpper);
        ZQuery2.params().at(1).setAsString(digest);
        ZQuery2.open();
        rows = ZQuery2.recordCount();
        readersNamed = countReadersNamed(nameUpper);
        successKey = nameKey;
    } else if (!accountUpper.empty()) {
        ZQuery2.sql().add(kAccount);
        ZQuery2.params().at(0).setAsString(accountUpper);
        ZQuery2.open();
        rows = ZQuery2.recordCount();
        readersNamed = rows;
        successKey = server::LoginThrottle::nameKey(account);
    }
    // With an empty account name the account statement would find a reader
    // without a user name: that is no login, so it is not run at all.

    if (rows == 1 && readersNamed == 1) {
        throttle.succeeded(successKey);
        user.UserID = ZQuery2.fieldByName("id").asInteger();
        user.UserName = ZQuery2.fieldByName("firstname").asString() + " " +
                        ZQuery2.fieldByName("lastname").asString();
        UpdateLoginState();
        session().showNotification("Sie wurden erfolgreich angemeldet");
        log("Login OK");
        // A session id known before the login is worth nothing after it.
        session().renewId();
    } else {
        throttle.failed(nameKey, session().peerAddress());
        user.UserID = 0;
        session().showMessage("Ung\u00fcltiger Benutzername oder falsches Passwort");
        log("Logi fails");
        if (readersNamed > 1)
            log("Anmeldung abgewiesen: " + std::to_string(readersNamed) +
                " Leser haben diesen Benutzernamen");
        UpdateLoginState();
    }
    ZQuery2.close();
}

std::int64_t TfrmBuchliste::countReadersNamed(const std::string& nameUpper) {
    db::Query count{"qryReadersNamed", ZQuery2.connection()};
    count.sql().add(kReadersNamed);
    count.params().at(0).setAsString(nameUpper);
    count.open();
    return count.field(0).asLargeInt();
}

void TfrmBuchliste::UpdateLoginState() {
    const server::TIWUserSession& user = server::sessionOf(session());
    if (user.UserID <= 0) {
        lblUser->setCaption("nicht angemeldet");
        btnMyLoans->setEnabled(false);
        btnMyReserved->setEnabled(false);
        btnDelReserve->setEnabled(false);
        btnReserve->setEnabled(false);
        IWLink1->setEnabled(false);
    } else {
        lblUser->setCaption(user.UserName);
        btnMyLoans->setEnabled(true);
        btnMyReserved->setEnabled(true);
        btnDelReserve->setEnabled(true);
        btnReserve->setEnabled(true);
        IWLink1->setEnabled(true);
        edPasswort->setText({});
        edName->setText({});
    }
}

}  // namespace pages
