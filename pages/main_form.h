#pragma once

#include <memory>

namespace web {
class Form;
class Session;
}  // namespace web

namespace pages {

// Creates the first page of every new session, the catalogue page.
std::unique_ptr<web::Form> createMainForm(web::Session& session);

}  // namespace pages
