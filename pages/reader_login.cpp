// The reader login box: who is logged in, and the controls that need a
// logged-in reader.
#include "pages/main_unit.h"
#include "server/user_session.h"
#include "web/button.h"
#include "web/edit.h"
#include "web/label.h"
#include "web/link.h"

namespace pages {

void TfrmBuchliste::UpdateLoginState() {
    const server::TIWUserSession& user = userSession();
    if (user.UserID <= 0) {
        lblUser->setCaption("nicht angemeldet");
        btnMyReserved->setEnabled(false);
        btnDelReserve->setEnabled(false);
        btnReserve->setEnabled(false);
        IWLink1->setEnabled(false);
    } else {
        lblUser->setCaption(user.UserName);
        btnMyReserved->setEnabled(true);
        btnDelReserve->setEnabled(true);
        btnReserve->setEnabled(true);
        IWLink1->setEnabled(true);
        edPasswort->setText({});
        edName->setText({});
    }
}

}  // namespace pages
