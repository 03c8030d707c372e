#pragma once

#include <cstdint>
#include <string>

#include "web/user_session_base.h"

namespace server {

// Per-visitor state kept between requests, and the visitor's one database
// connection. Created by the controller's new-session event; freed by the
// framework when the session ends, before the session's pages.
class TIWUserSession : public web::UserSessionBase {
  public:
    explicit TIWUserSession(web::Session& session);
    ~TIWUserSession() override;

    // The connection ZConnection1 and the settings query qrySettings join
    // here with the data layer.

    std::string BuchFilter;
    std::string Sortierfeld;
    std::string Sortierfolge;
    TIWUserSession* UserSession = nullptr;
    std::string test_SQL;
    std::int32_t UserID = 0;
    std::string UserName;
    std::int32_t BookID = 0;
    bool PWChange = false;
};

// The user session of the request the calling thread is serving; null when
// the thread serves none.
TIWUserSession* CurrentUserSession();

}  // namespace server
