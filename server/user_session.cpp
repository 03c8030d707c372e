/*
 * Links the framework session to the catalogue's user session and sets up its database connection.
 * sessionOf finds the TIWUserSession behind a web::Session. The constructor routes the
 * connection's events into the controller's debug log. configureConnection copies the controller's
 * settings onto the connection, and openConnection logs and connects with them. The destructor
 * closes the connection.
 */
#include "server/user_session.h"

#include <stdexcept>

#include "server/server_controller.h"
#include "web/page/session.h"

namespace server {

TIWUserSession& sessionOf(web::Session& session) {
    auto* user = dynamic_cast<TIWUserSession*>(session.userSession());
    // A session whose user session is absent or of another type is turned into std::logic_error
    // here.
    if (!user) throw std::logic_error("the session has no user session");
    return *user;
}

const TIWUserSession& sessionOf(const web::Session& session) {
    return sessionOf(const_cast<web::Session&>(session));
}

// All fields start empty, zero or false (their initialisers in the class).
TIWUserSession::TIWUserSession(web::Session& session, TIWServerController& controller)
    : web::UserSessionBase(session), controller_(controller) {
    ZConnection1.setBeforeConnect([this] { ZConnection1BeforeConnect(); });
    ZConnection1.setAfterConnect([this] { ZConnection1AfterConnect(); });
    ZConnection1.setBeforeDisconnect([this] { ZConnection1BeforeDisconnect(); });
    // Logs, for example, "Abfrage nach 10 s abgebrochen: <first line>" with the default
    // StatementTimeout of 10.
    ZConnection1.setOnStatementTimeout([this](const std::string& firstLine) {
        debugLog("Abfrage nach " + std::to_string(ZConnection1.statementTimeout().count()) +
                 " s abgebrochen: " + firstLine);
    });
    // The same text as data::kSettingsStatement; the server layer does not
    // reach into data/.
    qrySettings.sql().add("select ft1name, ft2name, ft3name from settings");
}

// Closes an open connection (its event logs the line); errors are dropped.
TIWUserSession::~TIWUserSession() {
    // Disconnecting fires BeforeDisconnect, which writes through controller_, so the controller
    // must still exist. An exception must not leave a destructor.
    try {
        ZConnection1.disconnect();
    } catch (...) {
    }
}

void TIWUserSession::debugLog(std::string_view text) {
    controller_.DebugLog(text);
}

void TIWUserSession::configureConnection() {
    // Closes any open connection first, so the new parameters apply at the next connect.
    ZConnection1.setConnected(false);
    ZConnection1.setDatabase(controller_.DBName());
    ZConnection1.setHostName(controller_.HostName());
    ZConnection1.setUser(controller_.DBUser());
    ZConnection1.setPassword(controller_.DBPassword());
    ZConnection1.setStatementTimeout(std::chrono::seconds(controller_.StatementTimeout()));
    ZConnection1.setConnectTimeout(std::chrono::seconds(controller_.ConnectTimeout()));
}

void TIWUserSession::openConnection() {
    debugLog("Verbinde zur Datenbank: - DataBase: " + ZConnection1.database() +
             " - DBName: " + controller_.DBName() + " - Host: " + controller_.HostName());
    ZConnection1.connect();
}

void TIWUserSession::ZConnection1BeforeConnect() {
    debugLog("ZConnection1BeforeConnect");
}

void TIWUserSession::ZConnection1AfterConnect() {
    debugLog("ZConnection1AfterConnect");
}

void TIWUserSession::ZConnection1BeforeDisconnect() {
    debugLog("ZConnection1BeforeDisconnect");
}

}  // namespace server
