#pragma once

#include <cstdint>
#include <string>

#include "db/connection.h"
#include "db/query.h"
#include "web/page/user_session_base.h"

namespace server {

class TIWServerController;

// Per-visitor state kept between requests, and the visitor's one database
// connection. Created by the controller's new-session event; freed by the
// framework when the session ends, before the session's pages. It reaches
// the controller that created it, which outlives every session.
class TIWUserSession : public web::UserSessionBase {
  public:
    TIWUserSession(web::Session& session, TIWServerController& controller);
    ~TIWUserSession() override;

    TIWServerController& controller() const { return controller_; }

    // The session's one database connection, closed until the catalogue
    // page opens it, and the query of the free-text captions on it.
    db::Connection ZConnection1{"ZConnection1"};
    db::Query qrySettings{"qrySettings", &ZConnection1};

    // Connection set-up, run by the catalogue page's creation in this order.
    // Configuration: closes the connection, then takes database, host and
    // account from the controller's settings.
    void configureConnection();
    // Opening: logs where it connects (never the password), then connects.
    // Throws db::FirebirdError when the database cannot be opened.
    void openConnection();

    // Connection events: each writes its name to the debug log.
    void ZConnection1BeforeConnect();
    void ZConnection1AfterConnect();
    void ZConnection1BeforeDisconnect();

    std::string BuchFilter;
    std::string Sortierfeld;
    std::string Sortierfolge;
    std::int32_t UserID = 0;
    std::string UserName;
    std::int32_t BookID = 0;
    bool PWChange = false;

  private:
    void debugLog(std::string_view text);

    TIWServerController& controller_;
};

// The visitor's user session, and through it the controller: the one way a
// page reaches them. Throws std::logic_error for a session that has none
// (one not started by the controller, or already ended).
TIWUserSession& sessionOf(web::Session& session);
const TIWUserSession& sessionOf(const web::Session& session);

}  // namespace server
