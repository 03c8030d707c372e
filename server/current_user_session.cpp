/*
 * Returns the user session of the current web session, or null when there is no session or it is
 * of another type.
 */
#include "server/user_session.h"
#include "web/session.h"

namespace server {

TIWUserSession* CurrentUserSession() {
    web::Session* session = web::Session::current();
    return session ? dynamic_cast<TIWUserSession*>(session->userSession()) : nullptr;
}

}  // namespace server
