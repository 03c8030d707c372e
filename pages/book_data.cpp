/*
 * Builds and fills the read-only details page for the title whose id the user session holds in
 * BookID. The constructor lays out the controls and ties qryBookData and qryImage to the session's
 * connection. Each render reloads the free-text captions from the settings query, rebuilds and
 * opens the details statement, and then loads the cover, which the cover image can also request
 * again through its reload callback. A change in the details data sets the link, and the button
 * releases the page.
 */
#include "pages/book_data.h"

#include "data/declared_columns.h"
#include "data/statements.h"
#include "pages/cover_image.h"
#include "pages/logo_band.h"
#include "public_pages/cover_cache.h"
#include "public_pages/web_address.h"
#include "server/server_controller.h"
#include "server/user_session.h"
#include "web/controls/button.h"
#include "web/controls/data_edit.h"
#include "web/controls/data_memo.h"
#include "web/controls/image.h"
#include "web/controls/label.h"
#include "web/controls/link.h"
#include "web/controls/rectangle.h"
#include "web/controls/region.h"
#include "web/page/session.h"

namespace pages {
namespace {

// The statement as the debug log shows it: each line ended by CR LF.
std::string statementForLog(const db::SqlLines& sql) {
    std::string text;
    // Example: the lines "select ..." and "where b.id=7" give "select ...\r\nwhere b.id=7\r\n".
    for (const std::string& line : sql.lines()) text += line + "\r\n";
    return text;
}

}  // namespace

TfrmBookdata::TfrmBookdata(web::Session& session) : web::Form(session) {
    createControls();
    server::TIWUserSession& user = server::sessionOf(session);
    qryBookData.setConnection(&user.ZConnection1);
    qryBookData.setRequiredFields(data::columnNames(data::detailsColumns()));
    // The link is not bound to the data; it is set by hand whenever qryBookData's data change.
    qryBookData.setOnDataChange([this] { DSBookDataDataChange(); });
    qryImage.setConnection(&user.ZConnection1);

    onCreate(this, &TfrmBookdata::IWAppFormCreate);
    onRender(this, &TfrmBookdata::IWAppFormRender);
}

void TfrmBookdata::createControls() {
    using web::Align;
    setTitle("Tamrix WEB-OPAC - Titeldaten");
    setHeading("Titeldaten");
    setDesignSize(635, 705);

    // The logo band's controls are kept in the page's own fields.
    LogoBand band = addLogoBand(*this);
    IWRegion1 = band.IWRegion1;
    IWRegion6 = band.IWRegion6;
    IWImage1 = band.IWImage1;

    IWRegion3 = add<web::Region>("IWRegion3");
    IWRegion3->setAlign(Align::Client);
    IWRegion3->setColor("gainsboro");

    // The frames first, so that what stands within them is drawn on top.
    IWRectangle2 = IWRegion3->add<web::Rectangle>("IWRectangle2");
    // The two frames stack on the right: the first spans y 18 to 263, where the second begins and
    // runs to 363.
    IWRectangle2->setBounds(439, 18, 175, 245);
    IWRectangle2->setBorder(1, "black");
    IWRectangle1 = IWRegion3->add<web::Rectangle>("IWRectangle1");
    IWRectangle1->setBounds(439, 263, 175, 100);
    IWRectangle1->setBorder(1, "black");

    // Each field is a label at x 11 and a read-only edit at x 144 that is 289 wide, so it ends at
    // 433, left of the frames at 439; a label stands a few pixels below its edit's top, and only
    // the title and keywords pass a height of their own.
    addField("IWLabel1", "Titel", 23, "IWDBEdit1", "TITLE", 18, 43);
    addField("IWLabel2", "Autor", 69, "IWDBEdit2", "AUTHORNAME", 65);
    addField("IWLabel3", "Stichworte", 94, "IWDBEdit3", "KEYWORDS", 90, 50);
    addField("IWLabel4", "Barcode", 148, "IWDBEdit4", "BARCODE", 144);
    addField("IWLabel5", "ISBN", 173, "IWDBEdit5", "ISBN", 169);
    addField("IWLabel14", "Medientyp", 198, "IWDBEdit15", "MEDIATYPENAME", 194);
    addField("IWLabel7", "Preis", 223, "IWDBEdit7", "PRICE", 219);
    addField("IWLabel8", "Ausgabe", 248, "IWDBEdit8", "EDITION", 244);
    addField("IWLabel9", "Verlag", 273, "IWDBEdit9", "PUBLISHERNAME", 269);
    // The free-text labels are kept so that each render can give them the names from the settings.
    lblFT1 = addField("lblFT1", "Freitext1", 298, "IWDBEdit6", "FREETEXT1", 294);
    lblFT2 = addField("lblFT2", "Freitext2", 323, "IWDBEdit10", "FREETEXT2", 319);
    lblFT3 = addField("lblFT3", "Freitext3", 348, "IWDBEdit11", "FREETEXT3", 344);

    IWLabel10 = IWRegion3->add<web::Label>("IWLabel10", "Link");
    IWLabel10->setBounds(11, 374, 120, 16);
    IWLink1 = IWRegion3->add<web::Link>("IWLink1", "IWLink1");
    IWLink1->setBounds(144, 373, 468, 17);

    auto* IWLabel6 = IWRegion3->add<web::Label>("IWLabel6", "Klappentext");
    IWLabel6->setBounds(11, 410, 120, 16);
    dbMemoReview = IWRegion3->add<web::DataMemo>("dbMemoReview");
    dbMemoReview->setBounds(144, 403, 465, 112);
    dbMemoReview->setScrollBars(true, false);
    dbMemoReview->setReadOnly(true);
    dbMemoReview->bind(DSBookData, "REVIEW");

    IWImage2 = IWRegion3->add<CoverImage>("IWImage2");
    // The cover sits 3 pixels inside the first frame: 439 + 3 = 442 and 18 + 3 = 21.
    IWImage2->setBounds(442, 21, 170, 240);
    IWImage2->setBorder(1);
    IWImage2->setAltText("Titelbild");
    // On narrow screens the cover stands above the data.
    IWImage2->setNarrowOrder(-1);
    IWImage2->setNarrowHeight(240);
    IWImage2->setReload([this] { loadCoverPicture(); });
    lblReader = IWRegion3->add<web::Label>("lblReader", "ausgeliehen an:");
    lblReader->setBounds(442, 269, 170, 16);
    IWDBEdit12 = IWRegion3->add<web::DataEdit>("IWDBEdit12");
    IWDBEdit12->setBounds(442, 293, 170, 21);
    IWDBEdit12->setReadOnly(true);
    // Bound to shownBookData, unlike the other fields, which use DSBookData.
    IWDBEdit12->bind(shownBookData, "READERNAME");
    IWDBEdit13 = IWRegion3->add<web::DataEdit>("IWDBEdit13");
    IWDBEdit13->setBounds(442, 319, 170, 21);
    IWDBEdit13->setReadOnly(true);
    IWDBEdit13->bind(DSBookData, "DATE_OUT");

    // The way back comes last in reading order; its band stays at the
    // bottom of the placed layout.
    IWRegion2 = add<web::Region>("IWRegion2");
    IWRegion2->setAlign(Align::Bottom);
    IWRegion2->setHeight(32);
    IWRegion2->setColor("gainsboro");
    IWButton1 = IWRegion2->add<web::Button>("IWButton1", "zur\u00fcck");
    // 278 + 75/2 is about 316, near the middle of the 635-wide design.
    IWButton1->setBounds(278, 4, 75, 25);
    IWButton1->onClick(this, &TfrmBookdata::IWButton1Click);
}

web::Label* TfrmBookdata::addField(const char* label, const char* caption, int labelTop,
                                   const char* display, const char* column, int top, int height) {
    auto* shownLabel = IWRegion3->add<web::Label>(label, caption);
    shownLabel->setBounds(11, labelTop, 120, 16);
    auto* shown = IWRegion3->add<web::DataEdit>(display);
    shown->setBounds(144, top, 289, height);
    shown->setReadOnly(true);
    shown->bind(DSBookData, column);
    return shownLabel;
}

void TfrmBookdata::DebugLog(const std::string& text) {
    server::sessionOf(session()).controller().DebugLog(text);
}

void TfrmBookdata::IWAppFormCreate() {
    DebugLog("IWAppFormCreate-BookData");
    loadLogo(*IWImage1);
}

void TfrmBookdata::IWAppFormRender() {
    DebugLog("IWAppFormRender-BookData");
    server::TIWUserSession& user = server::sessionOf(session());

    db::Query& settings = user.qrySettings;
    // Closed first so that open() reads the settings again on each render.
    settings.close();
    DebugLog("IWAppFormRender-BookData qrySettings open");
    settings.open();
    lblFT1->setCaption(settings.fieldByName("FT1Name").asString());
    lblFT2->setCaption(settings.fieldByName("FT2Name").asString());
    lblFT3->setCaption(settings.fieldByName("FT3Name").asString());
    settings.close();

    DebugLog("IWAppFormRender-BookData qryBookData create SQL");
    qryBookData.close();
    // The statement is rebuilt on each render from the details statement plus a filter on the
    // session's integer BookID, for example "where b.id=7".
    qryBookData.sql().clear();
    data::addLines(qryBookData.sql(), data::detailsStatement());
    DebugLog("IWAppFormRender-BookData lese userSession.BookID");
    qryBookData.sql().add("where b.id=" + std::to_string(user.BookID));

    DebugLog("IWAppFormRender-BookData qryBookData open");
    DebugLog("IWAppFormRender-BookData qryBookData open\n\r" + statementForLog(qryBookData.sql()));
    qryBookData.open();
    DebugLog("IWAppFormRender-BookData qryBookData opened");

    // The cover is loaded after the details are open, because it needs their imageid.
    loadCoverPicture();
    DebugLog("IWAppFormRender-BookData beendet");
}

void TfrmBookdata::loadCoverPicture() {
    // With no details row, or an imageid of zero or less, the current picture is left as it is.
    if (qryBookData.isEmpty()) return;
    int imageId = qryBookData.fieldByName("imageid").asInteger();
    if (imageId <= 0) return;

    DebugLog("IWAppFormRender-BookData lade image");
    qryImage.close();
    qryImage.sql().clear();
    qryImage.sql().add("Select * from Images where ID=" + std::to_string(imageId));
    qryImage.open();
    // With no Images row, the picture is also left unchanged.
    if (!qryImage.isEmpty()) {
        // A picture that cannot be read or decoded is no error: the title
        // is shown without it.
        try {
            DebugLog("IWAppFormRender-BookData image gefunden");
            std::string bytes = qryImage.fieldByName("image").asBytes();
            DebugLog("IWAppFormRender-BookData image loadFromStream");
            // The cover is shown by key when the cache's picture() call succeeds for these bytes;
            // otherwise the picture is cleared.
            std::string key = public_pages::CoverCache::keyOf(bytes);
            if (public_pages::coverCache().picture(key, bytes))
                IWImage2->setCover(std::move(key));
            else
                IWImage2->clearPicture();
        } catch (const std::exception&) {
            IWImage2->clearPicture();
        }
    }
    // Reached after the picture is set, cleared or a std::exception was caught, so the image query
    // is closed on those paths.
    qryImage.close();
}

void TfrmBookdata::DSBookDataDataChange() {
    DebugLog("DSBookDataDataChange");
    // With no details row the link is emptied.
    std::string text =
        qryBookData.isEmpty() ? std::string() : qryBookData.fieldByName("hyperlink").asString();
    // The link opens in the visitor's browser, and only a web address: the
    // server never opens anything itself.
    IWLink1->setAddress(public_pages::browserAddressOf(text).value_or(std::string()));
    // The caption is the text as stored, even when it is no web address and the address is left
    // empty.
    IWLink1->setCaption(std::move(text));
}

void TfrmBookdata::IWButton1Click() {
    // The button's only action is releasing the page.
    release();
}

}  // namespace pages
