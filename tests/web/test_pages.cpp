/*
 * Builds the two forms that the web tests drive: a main form with edits, buttons, a data-bound
 * record and a row grid, and a second form that it opens through a link. Each event handler either
 * bumps a counter or sets a label caption. formRender writes every counter into lblState on each
 * render, so tests read results from the rendered page. Both forms take the shared Trace from the
 * session's TestUserSession and add a line when destroyed, which is how tests see the order in
 * which pages are freed.
 */
#include "tests/web/test_pages.h"

#include <cstdio>

#include "common/errors.h"
#include "web/controls/colors.h"
#include "web/page/session.h"

namespace webtest {
namespace {

// When the session's user session is not a TestUserSession, the form gets a Trace of its own that
// no test reads, so trace_ is never null.
std::shared_ptr<Trace> traceOf(web::Session& session) {
    auto* user = dynamic_cast<TestUserSession*>(session.userSession());
    return user ? user->trace() : std::make_shared<Trace>();
}

// With no TestUserSession the count shows as 0 in lblState.
int errorReportsOf(web::Session& session) {
    auto* user = dynamic_cast<TestUserSession*>(session.userSession());
    return user ? user->errorReports : 0;
}

}  // namespace

// trace_ is fetched at construction, so the user session must already be in place for this form's
// lines to land in the shared trace.
TestMainForm::TestMainForm(web::Session& session) : web::Form(session), trace_(traceOf(session)) {
    using web::Align;
    setTitle("Testseite");
    setHeading("Testseite");
    setDesignSize(1000, 600);

    regTop = add<web::Region>("regTop");
    regTop->setAlign(Align::Top);
    regTop->setHeight(170);
    regTop->setColor("gainsboro");

    regLogo = regTop->add<web::Region>("regLogo");
    regLogo->setAlign(Align::Left);
    regLogo->setWidth(100);
    imgLogo = regLogo->add<web::Image>("imgLogo");
    imgLogo->setBounds(1, 1, 98, 168);
    imgLogo->setAutoSize(true);
    imgLogo->setAltText("Logo");
    imgLogo->setPicture(smallBitmap(80, 80, 70, 130, 180));

    lblText = regTop->add<web::Label>("lblText", "Text");
    lblText->setBounds(110, 10, 60, 16);
    edText = regTop->add<web::Edit>("edText");
    edText->setBounds(180, 8, 200, 21);
    lblText->setFocusControl(edText);

    lblSecret = regTop->add<web::Label>("lblSecret", "Geheim");
    lblSecret->setBounds(110, 38, 60, 16);
    lblSecret->setHint("Wird nie angezeigt");
    edSecret = regTop->add<web::PasswordEdit>("edSecret");
    edSecret->setBounds(180, 36, 200, 21);
    edSecret->onAsyncChange(this, &TestMainForm::edSecretAsyncChange);
    lblSecret->setFocusControl(edSecret);

    lblMemo = regTop->add<web::Label>("lblMemo", "Notiz");
    lblMemo->setBounds(110, 66, 60, 16);
    memo = regTop->add<web::Memo>("memo");
    memo->setBounds(180, 64, 200, 60);
    memo->setScrollBars(true, false);
    lblMemo->setFocusControl(memo);

    btnApply = regTop->add<web::Button>("btnApply", "\u00dcbernehmen");
    btnApply->setBounds(400, 8, 120, 25);
    btnApply->onClick(this, &TestMainForm::btnApplyClick);
    btnCount = regTop->add<web::Button>("btnCount", "Z\u00e4hlen");
    btnCount->setBounds(400, 38, 120, 25);
    btnCount->onClick(this, &TestMainForm::btnCountClick);
    btnDisabled = regTop->add<web::Button>("btnDisabled", "Gesperrt");
    btnDisabled->setBounds(400, 68, 120, 25);
    // The handler is wired even though the button is disabled. disabledClicks, shown in lblState,
    // records whether a click still reached it.
    btnDisabled->setEnabled(false);
    btnDisabled->onClick(this, &TestMainForm::btnDisabledClick);
    btnHidden = regTop->add<web::Button>("btnHidden", "Versteckt");
    btnHidden->setBounds(400, 98, 120, 25);
    // Likewise for a button that is not visible: hiddenClicks in lblState counts any click that
    // gets through.
    btnHidden->setVisible(false);
    btnHidden->onClick(this, &TestMainForm::btnHiddenClick);
    btnMessages = regTop->add<web::Button>("btnMessages", "Meldungen");
    btnMessages->setBounds(530, 8, 120, 25);
    btnMessages->setAnchorRight(true);
    btnMessages->setHint("Zeigt zwei Meldungen und einen Hinweis");
    btnMessages->onClick(this, &TestMainForm::btnMessagesClick);
    btnThrow = regTop->add<web::Button>("btnThrow", "Fehler");
    btnThrow->setBounds(530, 38, 120, 25);
    btnThrow->onClick(this, &TestMainForm::btnThrowClick);
    lnkSecond = regTop->add<web::Link>("lnkSecond", "Zweite Seite");
    lnkSecond->setBounds(530, 72, 120, 17);
    lnkSecond->onClick(this, &TestMainForm::lnkSecondClick);
    lblEcho = regTop->add<web::Label>("lblEcho");
    lblEcho->setBounds(110, 132, 540, 16);
    lblState = regTop->add<web::Label>("lblState");
    lblState->setBounds(110, 150, 540, 16);

    regRecord = regTop->add<web::Region>("regRecord");
    regRecord->setAlign(Align::Right);
    regRecord->setWidth(300);
    regRecord->setColor("white");
    regRecord->setBorder(1, web::color::MenuText);
    rctFrame = regRecord->add<web::Rectangle>("rctFrame");
    rctFrame->setBounds(4, 4, 290, 160);
    lblName = regRecord->add<web::Label>("lblName", "Name");
    lblName->setBounds(10, 10, 60, 16);
    // The values contain '<', '>' and a CR LF line break, so the bound controls receive text with
    // markup characters and a two-line note.
    record.fields = {{"NAME", "Ada"},
                     {"CODE", "A-17 <x>"},
                     {"NOTE", "Zeile 1\r\nZeile 2 <b>"},
                     {"PICTURE", smallBitmap(20, 20, 200, 40, 40)}};
    dbName = regRecord->add<web::DataEdit>("dbName");
    dbName->setBounds(80, 8, 200, 21);
    dbName->bind(record, "NAME");
    lblName->setFocusControl(dbName);
    dbCode = regRecord->add<web::DataEdit>("dbCode");
    dbCode->setBounds(80, 34, 200, 21);
    dbCode->bind(record, "CODE");
    dbCode->setReadOnly(true);
    dbNote = regRecord->add<web::DataMemo>("dbNote");
    dbNote->setBounds(80, 60, 120, 60);
    dbNote->bind(record, "NOTE");
    dbNote->setReadOnly(true);
    dbNote->setScrollBars(true, false);
    dbPicture = regRecord->add<web::DataPicture>("dbPicture");
    dbPicture->setBounds(210, 60, 70, 60);
    dbPicture->bind(record, "PICTURE");
    dbPicture->setBorder(1);
    dbPicture->setAltText("Bild");

    regBottom = add<web::Region>("regBottom");
    regBottom->setAlign(Align::Bottom);
    regBottom->setHeight(40);
    regBottom->setColor("gainsboro");
    auto* lblLines = regBottom->add<web::Label>("lblLines", "Zeilen");
    lblLines->setNarrowOnly(true);
    cbLines = regBottom->add<web::ComboBox>("cbLines");
    lblLines->setFocusControl(cbLines);
    cbLines->setBounds(7, 8, 88, 26);
    cbLines->setHint("Zeilen");
    cbLines->setItems({"10", "20", "50"});
    // Index 2 selects "50", which matches the row limit of 50 set on the grid below.
    cbLines->setItemIndex(2);
    cbLines->onChange(this, &TestMainForm::cbLinesChange);
    lblPicked = regBottom->add<web::Label>("lblPicked");
    lblPicked->setBounds(110, 12, 300, 16);

    grdRows = add<web::DataGrid>("grdRows");
    grdRows->setAlign(Align::Client);
    grdRows->setCaption("Ergebnisliste");
    grdRows->setTitleColor("skyblue");
    grdRows->setCurrentRowColor(web::color::ActiveCaptionGradient);
    grdRows->setAlternateRowColor(web::color::Menu);
    grdRows->setRowLimit(50);
    grdRows->setRowSource(&rows);
    auto& title = grdRows->addColumn("", "TITLE", 200);
    title.setTitleMarkup("<i>Titel</i>");
    // A click on a title cell passes that row's ID field value to grdRowsCellClick.
    title.onClick(this, &TestMainForm::grdRowsCellClick, "ID");
    title.onTitleClick(this, &TestMainForm::grdRowsTitleClick);
    grdRows->addColumn("Autor", "AUTHOR").onTitleClick(this, &TestMainForm::grdRowsTitleClick);
    grdRows->addColumn("ID", "ID", 60);
    rows.setCurrentRow(27);

    onShow(this, &TestMainForm::formShow);
    onRender(this, &TestMainForm::formRender);
    onDestroy(this, &TestMainForm::formDestroy);
}

void TestMainForm::formShow() {
    ++shows;
}

void TestMainForm::formRender() {
    // This is true only when Session::current() is this form's own session during the render.
    currentSessionSeen = web::Session::current() == &session();
    // The throw happens before lblState is updated, so a failed render leaves the old caption.
    if (throwInRender) throw std::runtime_error("Anzeige gescheitert");
    // snprintf cuts the text at 159 bytes plus the terminator. The two umlauts take two bytes each
    // in UTF-8.
    char state[160];
    std::snprintf(state, sizeof state,
                  "Z\u00e4hler=%d Anzeigen=%d Async=%d Gesperrt=%d Versteckt=%d Fehlerberichte=%d",
                  count, shows, asyncChanges, disabledClicks, hiddenClicks,
                  errorReportsOf(session()));
    lblState->setCaption(state);
}

void TestMainForm::formDestroy() {
    trace_->add("main form destroyed");
}

void TestMainForm::btnApplyClick() {
    std::string note = memo->text();
    // The search always restarts at the beginning. Each CR LF becomes "/", so "a\r\nb\r\nc" turns
    // into "a/b/c".
    for (std::size_t at; (at = note.find("\r\n")) != std::string::npos;) note.replace(at, 2, "/");
    lblEcho->setCaption("Text=" + edText->text() + "|Geheim=" + edSecret->text() +
                        "|Notiz=" + note + "|Name=" + record.fieldText("NAME"));
}

void TestMainForm::btnCountClick() {
    ++count;
}
void TestMainForm::btnDisabledClick() {
    ++disabledClicks;
}
void TestMainForm::btnHiddenClick() {
    ++hiddenClicks;
}

void TestMainForm::btnMessagesClick() {
    session().showMessage("Erste Zeile\nZweite Zeile");
    session().showNotification("Ein Hinweis");
    session().showMessage("Zweite Meldung");
}

void TestMainForm::btnThrowClick() {
    throw common::Error("Absichtlicher Fehler");
}

void TestMainForm::lnkSecondClick() {
    showNew<TestSecondForm>();
}

void TestMainForm::edSecretAsyncChange() {
    ++asyncChanges;
}

void TestMainForm::cbLinesChange() {
    // The items are all numbers, so stoi succeeds. For "20", the limit is 20 and the height is 25
    // * 20 + 170 + 40 = 710 with the region heights set above.
    int lines = std::stoi(cbLines->text());
    grdRows->setRowLimit(lines);
    grdRows->setHeight(25 * lines + regTop->height() + regBottom->height());
    lblPicked->setCaption("Zeilen=" + cbLines->text());
}

void TestMainForm::grdRowsTitleClick(web::DataGridColumn& column) {
    // A single flag serves every column, so successive title clicks alternate the direction, even
    // when the clicks fall on different columns.
    sortDescending = !sortDescending;
    rows.sortBy(column.dataField(), sortDescending);
    // After a sort, row 1 becomes the current row.
    rows.setCurrentRow(1);
    lblPicked->setCaption("Sortiert=" + column.dataField());
}

void TestMainForm::grdRowsCellClick(web::DataGridColumn&, const std::string& value) {
    // Makes the row whose key matches the clicked ID value current.
    rows.locate(value);
    lblPicked->setCaption("Gew\u00e4hlt=" + value);
}

TestSecondForm::TestSecondForm(web::Session& session)
    : web::Form(session), trace_(traceOf(session)) {
    setTitle("Zweite Seite");
    setDesignSize(400, 200);
    setColor("gainsboro");
    lblTitle = add<web::Label>("lblTitle", "Zweite Seite");
    lblTitle->setBounds(20, 20, 200, 16);
    btnBack = add<web::Button>("btnBack", "zur\u00fcck");
    btnBack->setBounds(20, 60, 75, 25);
    btnBack->onClick(this, &TestSecondForm::btnBackClick);
    btnThrow = add<web::Button>("btnThrow", "Fehler hier");
    btnThrow->setBounds(110, 60, 100, 25);
    btnThrow->onClick(this, &TestSecondForm::btnThrowClick);
    onDestroy(this, &TestSecondForm::formDestroy);
}

void TestSecondForm::btnBackClick() {
    release();
}
void TestSecondForm::btnThrowClick() {
    // This throws a std::runtime_error, whereas the main form's btnThrow throws common::Error.
    throw std::runtime_error("Fehler auf der zweiten Seite");
}
void TestSecondForm::formDestroy() {
    // Logged after the main form's line would be wrong order for the sweep tests, which expect
    // this line first.
    trace_->add("second form destroyed");
}

}  // namespace webtest
