#pragma once

#include <string_view>

#include "public_pages/title_id.h"

namespace web {
class Session;
}

namespace pages {

using public_pages::kTitleAddressPrefix;
using public_pages::titleIdOf;

// The title address /titel/<ID> in the visitor's session: leaves only the
// catalogue page open and, for a valid ID, makes it the session's current
// title and opens its details page over it.
void openTitleAddress(web::Session& session, std::string_view rest);

}  // namespace pages
