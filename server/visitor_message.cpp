/*
 * Database errors become a fixed German sentence unless detail is asked for; other errors pass
 * unchanged.
 */
#include "server/visitor_message.h"

#include "db/errors.h"

namespace server {

std::string visitorMessage(const std::exception& error, bool showDetail) {
    if (showDetail || !dynamic_cast<const db::FirebirdError*>(&error)) return error.what();
    return kDatabaseFailed;
}

}  // namespace server
