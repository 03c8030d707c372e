#include "server/user_session.h"

namespace server {

// All fields start empty, zero or false (their initialisers in the class).
TIWUserSession::TIWUserSession(web::Session& session) : web::UserSessionBase(session) {}

TIWUserSession::~TIWUserSession() = default;

}  // namespace server
