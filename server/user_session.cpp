#include "server/user_session.h"

#include "server/server_controller.h"

namespace server {

namespace {

void debugLog(std::string_view text) {
    if (TIWServerController* controller = CurrentServerController()) controller->DebugLog(text);
}

}  // namespace

// All fields start empty, zero or false (their initialisers in the class).
TIWUserSession::TIWUserSession(web::Session& session) : web::UserSessionBase(session) {
    ZConnection1.setBeforeConnect([this] { ZConnection1BeforeConnect(); });
    ZConnection1.setAfterConnect([this] { ZConnection1AfterConnect(); });
    ZConnection1.setBeforeDisconnect([this] { ZConnection1BeforeDisconnect(); });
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
    try {
        ZConnection1.disconnect();
    } catch (...) {
    }
}

void TIWUserSession::configureConnection() {
    ZConnection1.setConnected(false);
    TIWServerController* controller = CurrentServerController();
    ZConnection1.setDatabase(controller->DBName());
    ZConnection1.setHostName(controller->HostName());
    ZConnection1.setUser(controller->DBUser());
    ZConnection1.setPassword(controller->DBPassword());
    ZConnection1.setStatementTimeout(std::chrono::seconds(controller->StatementTimeout()));
    ZConnection1.setConnectTimeout(std::chrono::seconds(controller->ConnectTimeout()));
}

void TIWUserSession::openConnection() {
    TIWServerController* controller = CurrentServerController();
    debugLog("Verbinde zur Datenbank: - DataBase: " + ZConnection1.database() +
             " - DBName: " + controller->DBName() + " - Host: " + controller->HostName());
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
