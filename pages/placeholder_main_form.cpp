// A stand-in first page until the catalogue page exists: it shows the
// product's name, so that a started server has something to answer with.
#include "pages/main_form.h"
#include "web/form.h"
#include "web/label.h"

namespace pages {
namespace {

class PlaceholderForm : public web::Form {
  public:
    explicit PlaceholderForm(web::Session& session) : web::Form(session) {
        setTitle("Tamrix WEB-OPAC");
        setDesignSize(640, 200);
        add<web::Label>("lblTitle", "Tamrix WEB-OPAC")->setBounds(16, 16, 400, 24);
    }
};

}  // namespace

std::unique_ptr<web::Form> createMainForm(web::Session& session) {
    return std::make_unique<PlaceholderForm>(session);
}

}  // namespace pages
