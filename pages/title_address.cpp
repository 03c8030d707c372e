#include "pages/title_address.h"

#include <charconv>

#include "pages/book_data.h"
#include "server/user_session.h"
#include "web/page/session.h"

namespace pages {

std::optional<std::int32_t> titleIdOf(std::string_view rest) {
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::int32_t id = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), id);
    if (error != std::errc() || end != rest.data() + rest.size() || id <= 0) return std::nullopt;
    return id;
}

void openTitleAddress(web::Session& session, std::string_view rest) {
    web::Form* catalogue = session.backToMainForm();
    std::optional<std::int32_t> id = titleIdOf(rest);
    if (!catalogue || !id) return;
    server::sessionOf(session).BookID = *id;
    catalogue->showNew<TfrmBookdata>();
}

}  // namespace pages
