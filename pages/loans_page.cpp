/*
 * Builds the loans page: a grid of the logged-in reader's loans, or a notice when there are none,
 * between the logo band and a back button. LoanRows sits between the grid and the query, passing
 * columns through and deriving OVERDUE from OVERDUE_SINCE. The query is bound and opened in the
 * create handler.
 */
#include "pages/loans_page.h"

#include "pages/logo_band.h"
#include "server/user_session.h"
#include "web/controls/button.h"
#include "web/controls/colors.h"
#include "web/controls/data_grid.h"
#include "web/controls/image.h"
#include "web/controls/label.h"
#include "web/controls/region.h"
#include "web/page/session.h"

namespace pages {
namespace {

// A title is overdue from the day after its due date. The reader's id is
// bound, never written into the text.
constexpr const char* kLoans =
    "SELECT b.ID, b.TITLE,\n"
    "  a.LastName || coalesce(', ' || a.Firstname, '') AS AUTHORNAME,\n"
    "  b.DATE_OUT, b.DATE_BACK,\n"
    "  CASE WHEN b.DATE_BACK < CURRENT_DATE THEN b.DATE_BACK + 1 END AS OVERDUE_SINCE\n"
    "FROM books b\n"
    "  LEFT OUTER JOIN Authors a ON (b.Authorid = a.id)\n"
    "WHERE b.READERID = ?\n"
    "ORDER BY b.DATE_BACK NULLS LAST, b.TITLE";

constexpr const char* kNoLoans = "Sie haben zurzeit keine Titel ausgeliehen.";

}  // namespace

// Every column but OVERDUE passes through unchanged. For a title due yesterday, OVERDUE_SINCE is
// today's date and OVERDUE reads "überfällig seit" followed by that date. A title not yet overdue
// has an empty OVERDUE_SINCE and gets an empty text.
std::string LoanRows::text(int row, std::string_view column) {
    if (column != "OVERDUE") return rows_.text(row, column);
    std::string since = rows_.text(row, "OVERDUE_SINCE");
    return since.empty() ? since : "\u00fcberf\u00e4llig seit " + since;
}

TfrmLoans::TfrmLoans(web::Session& session) : web::Form(session) {
    createControls();
    qryLoans.setConnection(&server::sessionOf(session).ZConnection1);
    qryLoans.sql().setText(kLoans);
    onCreate(this, &TfrmLoans::IWAppFormCreate);
}

void TfrmLoans::createControls() {
    using web::Align;
    setTitle("Tamrix WEB-OPAC - meine Ausleihen");
    setHeading("Meine Ausleihen");
    setDesignSize(1012, 400);

    LogoBand band = addLogoBand(*this);
    IWRegion1 = band.IWRegion1;
    IWRegion6 = band.IWRegion6;
    IWImage1 = band.IWImage1;

    grdLoans = add<web::DataGrid>("grdLoans");
    grdLoans->setAlign(Align::Client);
    grdLoans->setBounds(0, 145, 1012, 223);
    grdLoans->setCaption("Meine Ausleihen");
    grdLoans->setTitleColor("skyblue");
    grdLoans->setAlternateRowColor(web::color::Menu);
    // The grid reads through shownLoans rather than the query, because only it supplies the
    // OVERDUE column added below.
    grdLoans->setRowSource(&shownLoans);
    grdLoans->addColumn("Titel", "TITLE", 400);
    grdLoans->addColumn("Autor", "AUTHORNAME");
    grdLoans->addColumn("Ausgeliehen am", "DATE_OUT");
    grdLoans->addColumn("F\u00e4llig am", "DATE_BACK");
    grdLoans->addColumn("Hinweis", "OVERDUE");

    lblNoLoans = add<web::Label>("lblNoLoans", kNoLoans);
    lblNoLoans->setBounds(16, 161, 400, 16);
    // Stays hidden until the create handler finds the reader has no loans.
    lblNoLoans->setVisible(false);

    IWRegion2 = add<web::Region>("IWRegion2");
    IWRegion2->setAlign(Align::Bottom);
    IWRegion2->setHeight(32);
    IWRegion2->setColor("gainsboro");
    IWButton1 = IWRegion2->add<web::Button>("IWButton1", "zur\u00fcck");
    IWButton1->setBounds(16, 4, 75, 25);
    IWButton1->onClick(this, &TfrmLoans::IWButton1Click);
}

void TfrmLoans::IWAppFormCreate() {
    loadLogo(*IWImage1);
    // Only the logged-in reader's own loans; the catalogue page opens this
    // page for a logged-in reader only.
    qryLoans.close();
    qryLoans.params().at(0).setAsInteger(server::sessionOf(session()).UserID);
    qryLoans.open();
    // Exactly one of the grid and the notice is visible afterwards.
    bool none = qryLoans.isEmpty();
    grdLoans->setVisible(!none);
    lblNoLoans->setVisible(none);
}

void TfrmLoans::IWButton1Click() {
    // Releases this page instead of showing a new one.
    release();
}

}  // namespace pages
