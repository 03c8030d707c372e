/*
 * Sets the session's current title from the address and opens its details page over the catalogue
 * page; an invalid ID does nothing further.
 */
#include "pages/title_address.h"

#include "pages/book_data.h"
#include "server/user_session.h"
#include "web/page/session.h"

namespace pages {

void openTitleAddress(web::Session& session, std::string_view rest) {
    web::Form* catalogue = session.backToMainForm();
    std::optional<std::int32_t> id = titleIdOf(rest);
    if (!catalogue || !id) return;
    server::sessionOf(session).BookID = *id;
    catalogue->showNew<TfrmBookdata>();
}

}  // namespace pages
