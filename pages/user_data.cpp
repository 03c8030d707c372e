#include "pages/user_data.h"

#include "web/button.h"

namespace pages {

TfrmUserdata::TfrmUserdata(web::Session& session) : web::Form(session) {
    setTitle("Leserdaten");
    setDesignSize(800, 600);
    btnBack = add<web::Button>("btnBack", "zurück");
    btnBack->setBounds(16, 16, 100, 25);
    btnBack->onClick(this, &TfrmUserdata::btnBackClick);
}

void TfrmUserdata::btnBackClick() { release(); }

}  // namespace pages
