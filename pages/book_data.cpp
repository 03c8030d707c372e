#include "pages/book_data.h"

#include "web/button.h"

namespace pages {

TfrmBookdata::TfrmBookdata(web::Session& session) : web::Form(session) {
    setTitle("Titeldaten");
    setDesignSize(800, 600);
    btnBack = add<web::Button>("btnBack", "zurück");
    btnBack->setBounds(16, 16, 100, 25);
    btnBack->onClick(this, &TfrmBookdata::btnBackClick);
}

void TfrmBookdata::btnBackClick() { release(); }

}  // namespace pages
