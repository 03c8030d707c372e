#include "pages/main_unit.h"

#include <array>
#include <mutex>

#include "common/picture.h"
#include "data/declared_columns.h"
#include "pages/book_data.h"
#include "pages/loans_page.h"
#include "pages/main_form.h"
#include "pages/search_address.h"
#include "pages/search_terms.h"
#include "pages/suggestion_address.h"
#include "pages/user_data.h"
#include "server/server_controller.h"
#include "server/user_session.h"
#include "server/visitor_message.h"
#include "web/controls/button.h"
#include "web/controls/colors.h"
#include "web/controls/combo_box.h"
#include "web/controls/data_grid.h"
#include "web/controls/edit.h"
#include "web/controls/fold_button.h"
#include "web/controls/image.h"
#include "web/controls/label.h"
#include "web/controls/link.h"
#include "web/controls/link_line.h"
#include "web/controls/memo.h"
#include "web/controls/region.h"
#include "web/page/session.h"

namespace pages {

namespace {

// Line feed, then carriage return: the order in which the collected error
// text has always separated its parts.
constexpr const char* kLfCr = "\n\r";

constexpr const char* kLogoUnavailable = "Das Logo konnte nicht geladen werden.";

std::string databaseNotFound(const std::string& dbName) {
    return "Die Datenbank wurde unter " + dbName + " nicht gefunden." + kLfCr +
           "Bitte pr\u00fcfen Sie, ob in der Datei settings.ini im Installationsverzeichnis" +
           kLfCr + "von Tamrix_WEB der korrekte Pfad zur Datenbank angegeben ist.";
}

// The captions last read from the settings by any session, and the mark
// they were read under: a new session takes them while the mark holds
// instead of running the statement on its own connection.
struct SharedCaptions {
    std::mutex mutex;
    std::optional<ShownRowsMark> mark;
    std::array<std::string, 3> titles;
};

SharedCaptions& sharedCaptions() {
    static SharedCaptions shared;
    return shared;
}

}  // namespace

std::unique_ptr<web::Form> createMainForm(web::Session& session) {
    return std::make_unique<TfrmBuchliste>(session);
}

TfrmBuchliste::TfrmBuchliste(web::Session& session) : web::Form(session) {
    createControls();
    ZQuery1.setConnection(&server::sessionOf(session).ZConnection1);
    ZQuery1.setRequiredFields(data::columnNames(data::resultListColumns()));
    ZQuery2.setConnection(&server::sessionOf(session).ZConnection1);

    onCreate(this, &TfrmBuchliste::IWAppFormCreate);
    onShow(this, &TfrmBuchliste::IWAppFormShow);
    onRender(this, &TfrmBuchliste::IWAppFormRender);
    onDestroy(this, &TfrmBuchliste::IWAppFormDestroy);
}

TfrmBuchliste::~TfrmBuchliste() = default;

void TfrmBuchliste::createControls() {
    using web::Align;
    setTitle("Tamrix WEB-OPAC");
    setHeading("Katalog");
    setDesignSize(1012, 559);

    IWRegion1 = add<web::Region>("IWRegion1");
    IWRegion1->setAlign(Align::Top);
    IWRegion1->setHeight(145);
    IWRegion1->setColor("gainsboro");

    IWRegion6 = IWRegion1->add<web::Region>("IWRegion6");
    IWRegion6->setAlign(Align::Left);
    IWRegion6->setBounds(1, 1, 132, 143);
    IWImage1 = IWRegion6->add<web::Image>("IWImage1");
    IWImage1->setBounds(1, 1, 130, 141);
    IWImage1->setAutoSize(true);
    IWImage1->setAltText("Logo");
    IWImage1->setNarrowHeight(48);

    // The three entries the placed layout shows without a label get one
    // that only narrow screens show above the entry; elsewhere it names the
    // entry for screen readers, and the hint names it as a tooltip. It is
    // added first so that it stands before its entry.
    auto labelFor = [](web::Container& parent, const char* name, const char* caption) {
        auto* label = parent.add<web::Label>(name, caption);
        label->setNarrowOnly(true);
        return label;
    };

    // The controls are added in reading order, which narrow screens show
    // one below the other and the keyboard follows at every width: the logo,
    // the search, the login, the actions, the free clause, the list, the
    // paging. The placed layout does not depend on it. Narrow screens fold
    // the login, the actions and the free clause behind one button, so that
    // the list follows the search on the first screen.
    web::Label* filterLabel = labelFor(*IWRegion1, "lblFilter", "Suchbegriff");
    edFilter = IWRegion1->add<web::Edit>("edFilter");
    edFilter->setBounds(139, 14, 303, 21);
    edFilter->setHint("Suchbegriff");
    edFilter->setMaxLength(kMostTermCharacters);
    edFilter->setSuggestionsAddress(std::string(kSuggestionsAddress));
    filterLabel->setFocusControl(edFilter);
    lblSearchIn = IWRegion1->add<web::Label>("lblSearchIn", "Suchen in:");
    lblSearchIn->setBounds(139, 41, 62, 16);
    cbSearchIn = IWRegion1->add<web::ComboBox>("cbSearchIn");
    cbSearchIn->setBounds(203, 38, 110, 21);
    cbSearchIn->setItems({"Titel", "Alle Felder"});
    cbSearchIn->setItemIndex(0);
    lblSearchIn->setFocusControl(cbSearchIn);
    btnFilter = IWRegion1->add<web::Button>("btnFilter", "Filtern \u00fcber Suchbegriff im Titel");
    btnFilter->setBounds(446, 15, 238, 25);
    btnFilter->onClick(this, &TfrmBuchliste::btnFilterClick);
    edFilter->setDefaultButton(btnFilter);
    lblCorrections = IWRegion1->add<web::LinkLine>("lblCorrections");
    lblCorrections->setBounds(318, 37, 366, 24);
    lblCorrections->setVisible(false);
    btnMore = IWRegion1->add<web::FoldButton>("btnMore", "Anmeldung und weitere Funktionen");

    IWRegion4 = IWRegion1->add<web::Region>("IWRegion4");
    IWRegion4->setAlign(Align::Right);
    IWRegion4->setBounds(870, 1, 141, 143);
    IWRegion4->setColor("gainsboro");
    IWRegion4->setNarrowFolded(true);
    lblName = IWRegion4->add<web::Label>("lblName", "Benutzername");
    lblName->setBounds(12, 2, 90, 16);
    lblName->setHint("Name");
    edName = IWRegion4->add<web::Edit>("edName");
    edName->setBounds(12, 19, 121, 21);
    lblName->setFocusControl(edName);
    lblPasswort = IWRegion4->add<web::Label>("lblPasswort", "Passwort");
    lblPasswort->setBounds(12, 40, 57, 16);
    lblPasswort->setHint("Name");
    edPasswort = IWRegion4->add<web::PasswordEdit>("edPasswort");
    edPasswort->setBounds(12, 57, 121, 21);
    lblPasswort->setFocusControl(edPasswort);
    btnLogin = IWRegion4->add<web::Button>("btnLogin", "Anmelden");
    btnLogin->setBounds(38, 84, 75, 25);
    btnLogin->onClick(this, &TfrmBuchliste::btnLoginClick);
    edName->setDefaultButton(btnLogin);
    edPasswort->setDefaultButton(btnLogin);
    lblUser = IWRegion4->add<web::Label>("lblUser", "nicht angemeldet");
    lblUser->setBounds(3, 108, 107, 16);
    IWLink1 = IWRegion4->add<web::Link>("IWLink1", "meine Daten ");
    IWLink1->setBounds(3, 122, 135, 17);
    IWLink1->setEnabled(false);
    IWLink1->onClick(this, &TfrmBuchliste::IWLink1Click);

    btnBookDetails = IWRegion1->add<web::Button>("btnBookDetails", "Detailansicht Titel");
    btnBookDetails->setBounds(530, 83, 154, 25);
    btnBookDetails->onClick(this, &TfrmBuchliste::btnBookDetailsClick);
    btnMyLoans = IWRegion1->add<web::Button>("btnMyLoans", "Meine Ausleihen");
    btnMyLoans->setBounds(699, 21, 154, 25);
    btnMyLoans->setAnchorRight(true);
    btnMyLoans->onClick(this, &TfrmBuchliste::btnMyLoansClick);
    btnMyReserved = IWRegion1->add<web::Button>("btnMyReserved", "Meine Reservierungen");
    btnMyReserved->setBounds(699, 52, 154, 25);
    btnMyReserved->setAnchorRight(true);
    btnMyReserved->onClick(this, &TfrmBuchliste::btnMyReservedClick);
    btnReserve = IWRegion1->add<web::Button>("btnReserve", "reservieren");
    btnReserve->setBounds(699, 83, 154, 25);
    btnReserve->setAnchorRight(true);
    btnReserve->onClick(this, &TfrmBuchliste::btnReserveClick);
    btnDelReserve = IWRegion1->add<web::Button>("btnDelReserve", "Reservierung l\u00f6schen");
    btnDelReserve->setBounds(699, 114, 154, 25);
    btnDelReserve->setAnchorRight(true);
    btnDelReserve->onClick(this, &TfrmBuchliste::btnDelReserveClick);

    web::Label* memoLabel = labelFor(*IWRegion1, "lblMemo", "Filterbedingung");
    IWMemo1 = IWRegion1->add<web::Memo>("IWMemo1");
    IWMemo1->setBounds(139, 62, 383, 77);
    IWMemo1->setScrollBars(true, false);
    IWMemo1->setHint("Filterbedingung");
    memoLabel->setFocusControl(IWMemo1);
    bntSQL = IWRegion1->add<web::Button>("bntSQL", "SQL ausf\u00fchren");
    bntSQL->setBounds(528, 52, 154, 25);
    bntSQL->onClick(this, &TfrmBuchliste::bntSQLClick);
    for (web::Control* folded :
         std::initializer_list<web::Control*>{btnBookDetails, btnMyLoans, btnMyReserved, btnReserve,
                                              btnDelReserve, memoLabel, IWMemo1, bntSQL})
        folded->setNarrowFolded(true);

    IWDBGrid1 = add<web::DataGrid>("IWDBGrid1");
    IWDBGrid1->setAlign(Align::Client);
    IWDBGrid1->setBounds(0, 145, 1012, 371);
    IWDBGrid1->setCaption("Ergebnisliste");
    IWDBGrid1->setBorder(1);
    IWDBGrid1->setCellPadding(2);
    IWDBGrid1->setCellSpacing(0);
    IWDBGrid1->setTitleColor("skyblue");
    IWDBGrid1->setCurrentRowColor(web::color::ActiveCaptionGradient);
    IWDBGrid1->setAlternateRowColor(web::color::Menu);
    IWDBGrid1->setRowLimit(20);
    IWDBGrid1->setRowSource(&shownRows);
    auto sorts = [this](web::DataGridColumn& column) {
        column.onTitleClick(this, &TfrmBuchliste::IWDBGrid1Columns0TitleClick);
    };
    web::DataGridColumn& title = IWDBGrid1->addColumn("Titel", "TITLE", 400);
    title.onClick(this, &TfrmBuchliste::IWDBGrid1Columns0Click, "ID");
    title.setNarrowKept(true);
    sorts(title);
    sorts(IWDBGrid1->addColumn("Barcode", "Barcode", 50));
    sorts(IWDBGrid1->addColumn("Inv.Nr.", "INVENTORYNO", 40));
    IWDBGrid1->addColumn("Medientyp", "MEDIATYPENAME");
    sorts(IWDBGrid1->addColumn("R\u00fcckenlabel", "RLabel", 50));
    IWDBGrid1->addColumn("LESERNAME", "READERNAME");
    // Narrow screens show the columns a reader needs first (these three and
    // the title) and hide the rest.
    auto kept = [](web::DataGridColumn& column) -> web::DataGridColumn& {
        column.setNarrowKept(true);
        return column;
    };
    sorts(kept(IWDBGrid1->addColumn("Ausgl. am", "DATE_OUT", 40)));
    sorts(kept(IWDBGrid1->addColumn("AUTORNAME", "AUTHORNAME")));
    sorts(kept(IWDBGrid1->addColumn("Reserviert bis", "RESERVED_UNTIL")));
    freeTextColumns[0] = &IWDBGrid1->addColumn("FREETEXT1", "FREETEXT1");
    freeTextColumns[1] = &IWDBGrid1->addColumn("FREETEXT2", "FREETEXT2");
    freeTextColumns[2] = &IWDBGrid1->addColumn("FREETEXT3", "FREETEXT3");

    IWRegion3 = add<web::Region>("IWRegion3");
    IWRegion3->setAlign(Align::Bottom);
    IWRegion3->setHeight(43);
    IWRegion3->setColor("gainsboro");
    web::Label* linesLabel = labelFor(*IWRegion3, "lblLines", "Zeilen pro Seite");
    iwComboLines = IWRegion3->add<web::ComboBox>("iwComboLines");
    linesLabel->setFocusControl(iwComboLines);
    iwComboLines->setBounds(7, 8, 88, 26);
    iwComboLines->setHint("Zeilen pro Seite");
    iwComboLines->setItems({"10", "20", "50", "100", "250", "500", "1000"});
    iwComboLines->setItemIndex(1);
    iwComboLines->onChange(this, &TfrmBuchliste::iwComboLinesChange);
    struct Move {
        web::Button*& button;
        const char* name;
        const char* caption;
        int left;
        int width;
        void (TfrmBuchliste::*handler)();
    };
    const Move moves[] = {
        {btnStart, "btnStart", "|<", 100, 45, &TfrmBuchliste::btnStartClick},
        {btnBack50, "btnBack50", "<< 100", 150, 55, &TfrmBuchliste::btnBack50Click},
        {btnBack10, "btnBack10", "< 20", 210, 45, &TfrmBuchliste::btnBack10Click},
        {btnBack, "btnBack", "< 1", 260, 45, &TfrmBuchliste::btnBackClick},
        {btnNext, "btnNext", "1 >", 310, 45, &TfrmBuchliste::btnNextClick},
        {btnNext10, "btnNext10", "20 >", 360, 45, &TfrmBuchliste::btnNext10Click},
        {btnNext50, "btnNext50", "100 >>", 411, 55, &TfrmBuchliste::btnNext50Click},
        {btnEnd, "btnEnd", ">|", 470, 45, &TfrmBuchliste::btnEndClick},
    };
    for (const Move& move : moves) {
        move.button = IWRegion3->add<web::Button>(move.name, move.caption);
        move.button->setBounds(move.left, 8, move.width, 26);
        move.button->onClick(this, move.handler);
    }
}

void TfrmBuchliste::log(const std::string& text) {
    server::sessionOf(session()).controller().DebugLog(text);
}

void TfrmBuchliste::IWAppFormCreate() {
    log("IWAppFormCreate");
    server::TIWUserSession& user = server::sessionOf(session());
    user.UserID = 0;
    user.configureConnection();
    bError = false;
    bool logoLoaded = false;
    // A page that cannot reach its database is still shown: the first
    // rendering tells the visitor what went wrong.
    try {
        IWImage1->setPicture(common::loadPictureFile(user.controller().LogoName()), "image/jpeg");
        logoLoaded = true;
        user.openConnection();
        sessionAttached();
        btnMyLoans->setEnabled(false);
        btnMyReserved->setEnabled(false);
        btnDelReserve->setEnabled(false);
        btnReserve->setEnabled(false);
    } catch (const std::exception& error) {
        bError = true;
        sError += kLfCr + databaseNotFound(user.controller().DBName()) + kLfCr + error.what();
        log(sError);
        logoFailed_ = !logoLoaded;
    }
}

void TfrmBuchliste::IWAppFormShow() {
    log("IWAppFormShow");
    UpdateLoginState();
}

void TfrmBuchliste::IWAppFormRender() {
    log("IWAppFormRender");
    const server::TIWServerController& controller = server::sessionOf(session()).controller();
    const bool showError = bError || controller.Debug() == "ON";
    const bool showDetail = controller.showsDetailTo(session());
    if (showError && showDetail) session().showMessage(sError);
    if (showError && !showDetail && !logoFailed_)
        session().showMessage(server::kDatabaseUnavailable);

    // The grid reads the rows it draws anew when the catalogue may have
    // changed since it read them: what other programs changed or deleted
    // since the list was made shows (within the catalogue index's poll
    // interval), what this program wrote at once.
    std::optional<ShownRowsMark> mark = shownRowsMark();
    if (!mark || mark != rowsReadAt_) ZQuery1.forgetReadRows();
    rowsReadAt_ = mark;

    server::TIWUserSession& user = server::sessionOf(session());
    if (user.Sortierfeld.empty()) {
        user.Sortierfeld = kDefaultSortField;
        user.Sortierfolge = sortDirectionWord(SortDirection::Ascending);
    }

    // The captions of the free-text columns are markup from the settings
    // table, put into the column titles as they stand.
    if (!mark || mark != captionsReadAt_) {
        captionsReadAt_.reset();
        std::optional<std::array<std::string, 3>> titles;
        SharedCaptions& shared = sharedCaptions();
        // A page whose connection failed reads them, and shows that error.
        if (mark && !bError) {
            std::lock_guard guard(shared.mutex);
            if (shared.mark == mark) titles = shared.titles;
        }
        if (!titles) {
            db::Query& settings = user.qrySettings;
            settings.close();
            settings.open();
            titles = {settings.fieldByName("FT1Name").asString(),
                      settings.fieldByName("FT2Name").asString(),
                      settings.fieldByName("FT3Name").asString()};
            settings.close();
            if (mark) {
                std::lock_guard guard(shared.mutex);
                shared.mark = mark;
                shared.titles = *titles;
            }
        }
        for (int i = 0; i < 3; ++i) freeTextColumns[i]->setTitleMarkup((*titles)[i]);
        captionsReadAt_ = mark;
    }
    // Only the logo failed, and the database answered above: a visitor
    // without detail learns that, not the file's path, and not of an outage
    // (the box comes at every rendering, empty after the first).
    if (showError && !showDetail && logoFailed_)
        session().showMessage(sError.empty() ? std::string() : std::string(kLogoUnavailable));

    sError.clear();
    IWMemo1->setText(memoLine(user.BuchFilter, searchedIn_));
    showCorrections();
}

void TfrmBuchliste::showCorrections() {
    std::vector<web::LinkLine::Target> links;
    for (const std::string& term : corrections_)
        links.push_back({term, searchAddressFor(term, searchedIn_)});
    lblCorrections->setText("Meinten Sie: ", std::move(links), "?");
}

void TfrmBuchliste::IWAppFormDestroy() {}

void TfrmBuchliste::IWDBGrid1Columns0Click(web::DataGridColumn&, const std::string& value) {
    ZQuery1.locate("ID", value);
    server::sessionOf(session()).BookID = ZQuery1.fieldByName("ID").asInteger();
    btnBookDetailsClick();
}

void TfrmBuchliste::btnBookDetailsClick() {
    log("btnBookDetailsClick");
    showNew<TfrmBookdata>();
}

void TfrmBuchliste::IWLink1Click() {
    showNew<TfrmUserdata>();
}

void TfrmBuchliste::btnMyLoansClick() {
    log("btnMyLoansClick");
    if (server::sessionOf(session()).UserID <= 0) {
        session().showMessage("Sie m\u00fcssen angemeldet sein um Ihre Ausleihen anzuzeigen!");
        return;
    }
    showNew<TfrmLoans>();
}

}  // namespace pages
