/*
 * Runs the product's controller and pages in-process on a temporary folder, with a host page in
 * place of the catalogue page. prepareFolders writes the logo and the settings file before the
 * controller is built from the folders it returns. The constructor's first browser.get() then
 * creates a session whose host page opens the connection. Helpers look up the browser's session in
 * the registry to set BookID or UserID before clicking the host buttons. They read the debug log
 * by counting its entries, and they read or write catalogue rows directly.
 */
#include "tests/pages_details/page_fixture.h"

#include <filesystem>

#include "db/query.h"
#include "pages/book_data.h"
#include "pages/user_data.h"
#include "tests/pages_details/test_pictures.h"
#include "tests/support/log_files.h"
#include "web/page/session.h"

namespace pagetest {

// Builds the two buttons that open the details page and the reader data page, and hooks up the
// create and show events.
HostForm::HostForm(web::Session& session) : web::Form(session) {
    setTitle("Testkatalog");
    auto* btnDetails = add<web::Button>("btnDetails", "Details");
    btnDetails->setBounds(10, 10, 100, 25);
    btnDetails->onClick(this, &HostForm::btnDetailsClick);
    auto* btnUserdata = add<web::Button>("btnUserdata", "meine Daten ");
    btnUserdata->setBounds(120, 10, 100, 25);
    btnUserdata->onClick(this, &HostForm::btnUserdataClick);
    onCreate(this, &HostForm::formCreate);
    onShow(this, &HostForm::formShow);
}

void HostForm::formCreate() {
    // The connection is configured before it is opened, just as the catalogue page does for the
    // pages opened from it.
    server::TIWUserSession& user = server::sessionOf(session());
    user.configureConnection();
    user.openConnection();
}

void HostForm::formShow() {
    // Counts each time the host page is shown, so the tests can see a return to it.
    ++shows;
}
void HostForm::btnDetailsClick() {
    showNew<pages::TfrmBookdata>();
}
void HostForm::btnUserdataClick() {
    showNew<pages::TfrmUserdata>();
}

// catalogue and folder are declared before controller, so both exist when prepareFolders runs in
// this initializer.
PageFixture::PageFixture() : controller(prepareFolders(), nullptr) {
    // The first request creates the session and its host page.
    browser.get();
}

server::ControllerFolders PageFixture::prepareFolders() {
    std::filesystem::create_directories(folder / "data");
    std::filesystem::create_directories(folder / "program");
    // The settings file written below names this logo. Removing it makes the details page fail.
    testsupport::writeFile(folder / "logo.jpg", jpegPicture(130, 141));
    // The embedded engine takes the program's default account.
    testsupport::writeFile(folder / "data" / "Tamrix_WEB_settings.ini",
                           "[Database]\r\nDBName=" + catalogue.webAccount().database +
                               "\r\n[Pictures]\r\nLogo=" + (folder / "logo.jpg").string() + "\r\n");
    // The data folder holds the settings file just written.
    return {folder / "data", folder / "program"};
}

server::TIWUserSession& PageFixture::userSession() {
    // Looks up the browser's session by its id, at the current time.
    auto session = registry.find(browser.sessionId(), web::SessionRegistry::Clock::now());
    return server::sessionOf(*session);
}

web::Form& PageFixture::currentPage() {
    auto session = registry.find(browser.sessionId(), web::SessionRegistry::Clock::now());
    return *session->activeForm();
}

void PageFixture::openDetails(int bookId) {
    // The details page reads BookID from the session while it opens, so it must be set before the
    // click.
    userSession().BookID = bookId;
    browser.click("btnDetails");
}

void PageFixture::openUserdata(int userId) {
    userSession().UserID = userId;
    browser.click("btnUserdata");
}

size_t PageFixture::logMark() {
    // The mark is the number of log texts so far. logSince skips that many, and clamps the skip
    // when the log is shorter.
    return testsupport::debugLogTexts(controller.debugLogPath()).size();
}

std::vector<std::string> PageFixture::logSince(size_t mark) {
    std::vector<std::string> texts = testsupport::debugLogTexts(controller.debugLogPath());
    return {texts.begin() + static_cast<std::ptrdiff_t>(std::min(mark, texts.size())), texts.end()};
}

std::string PageFixture::rawLog() {
    return testsupport::readFile(controller.debugLogPath());
}

std::vector<db::Value> PageFixture::readRow(const std::string& sql) {
    // Uses a separate connection named "check", set up by the test catalogue and apart from the
    // sessions' connections.
    db::Connection connection("check");
    catalogue.configure(connection);
    db::Query query("check", &connection);
    query.sql().setText(sql);
    query.open();
    std::vector<db::Value> row;
    // With no rows, the result is an empty vector.
    if (!query.isEmpty())
        for (int i = 0; i < query.fieldCount(); ++i) row.push_back(query.field(i).value());
    return row;
}

std::string PageFixture::readText(const std::string& sql) {
    std::vector<db::Value> row = readRow(sql);
    // Gives "" for no row or a NULL, the text for a string, and "?" for any other type in the
    // first column.
    if (row.empty() || db::isNull(row[0])) return {};
    if (auto* text = std::get_if<std::string>(&row[0])) return *text;
    return "?";
}

void PageFixture::setCover(int imageId, const std::string& bytes) {
    // Stores the bytes under the key, then points title 2 at it.
    catalogue.executeAsOwner("INSERT INTO Images (ID, IMAGE) VALUES (?, ?)",
                             {std::int64_t{imageId}, db::Bytes{bytes}});
    catalogue.executeAsOwner("UPDATE books SET IMAGEID = ? WHERE ID = 2", {std::int64_t{imageId}});
}

}  // namespace pagetest
