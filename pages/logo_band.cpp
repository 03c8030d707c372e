/*
 * Builds the top band several pages share and fills its logo. addLogoBand creates the nested
 * regions and image and returns pointers that the page stores as its own fields. loadLogo then
 * reads the picture from the file the session's controller names.
 */
#include "pages/logo_band.h"

#include "common/picture.h"
#include "server/server_controller.h"
#include "server/user_session.h"
#include "web/controls/image.h"
#include "web/controls/region.h"
#include "web/page/form.h"

namespace pages {

LogoBand addLogoBand(web::Form& page) {
    // The braces value-initialise the band, so its pointers start null before they are set.
    LogoBand band{};
    band.IWRegion1 = page.add<web::Region>("IWRegion1");
    band.IWRegion1->setAlign(web::Align::Top);
    band.IWRegion1->setHeight(145);
    band.IWRegion1->setColor("gainsboro");
    band.IWRegion6 = band.IWRegion1->add<web::Region>("IWRegion6");
    band.IWRegion6->setAlign(web::Align::Left);
    band.IWRegion6->setWidth(132);
    band.IWImage1 = band.IWRegion6->add<web::Image>("IWImage1");
    band.IWImage1->setBounds(1, 1, 130, 141);
    band.IWImage1->setAltText("Logo");
    band.IWImage1->setNarrowHeight(48);
    return band;
}

void loadLogo(web::Image& image) {
    image.setPicture(
        common::loadPictureFile(server::sessionOf(image.form().session()).controller().LogoName()),
        "image/jpeg");
}

}  // namespace pages
