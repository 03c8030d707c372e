#include "pages/search_address.h"

#include "pages/main_unit.h"
#include "pages/search_terms.h"
#include "web/controls/edit.h"
#include "web/page/form_values.h"
#include "web/page/session.h"

namespace pages {

void openSearchAddress(web::Session& session, std::string_view rest) {
    auto* catalogue = dynamic_cast<TfrmBuchliste*>(session.backToMainForm());
    if (!catalogue || rest.empty() || rest.front() != '?') return;
    std::string term;
    try {
        term = web::FormValues::parse(rest.substr(1)).get("begriff");
    } catch (const web::BadRequest&) {
        return;
    }
    if (term.empty()) return;
    if (termTooLong(term)) {
        session.showMessage(kTermTooLong);
        return;
    }
    catalogue->edFilter->setText(term);
    catalogue->btnFilterClick();
}

}  // namespace pages
