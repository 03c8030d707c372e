/*
 * Builds the fixture behind the page tests. CatalogueApp lays out a temporary data and program
 * folder and writes a settings file that names the fixture catalogue's database. It then wires the
 * server controller, two UTF-16 logs, a session registry and the web application together, and
 * browsers made by newBrowser drive that application in process. Helpers reach into a browser's
 * session for its catalogue form and user session, run handlers inside a request scope, and read
 * the controller's debug log as UTF-8. PageTest's SetUp gives each test one app and one browser
 * that has already loaded "/".
 */
#include "tests/pages/page_fixture.h"

#include <regex>

#include "common/picture.h"
#include "common/text_encoding.h"
#include "pages/main_form.h"
#include "tests/support/log_files.h"
#include "web/page/session.h"

namespace pagetest {

namespace fs = std::filesystem;

namespace {

// Replaces each entity in table order until none is left; "&amp;" comes last, so "&amp;lt;" ends
// as "&lt;" and not "<", and "<br>" becomes a line break.
std::string unescape(std::string text) {
    static const std::pair<const char*, const char*> entities[] = {{"<br>", "\n"}, {"&lt;", "<"},
                                                                   {"&gt;", ">"},  {"&quot;", "\""},
                                                                   {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities) {
        for (size_t at; (at = text.find(entity)) != std::string::npos;)
            text.replace(at, std::string_view(entity).size(), plain);
    }
    return text;
}

// A 2×2 RGB image, so 12 bytes (3 per pixel), all set to 200, encoded as JPEG at quality 90 for
// the logo file.
std::string smallJpeg() {
    common::RgbImage image{2, 2, std::vector<unsigned char>(12, 200)};
    return common::encodeJpeg(image, 90);
}

}  // namespace

std::vector<ShownMessage> shownMessages(const std::string& html) {
    std::vector<ShownMessage> messages;
    // The lazy body stops at the first "</div>", and [\s\S] lets a message span line breaks; group
    // 1 is the kind, group 2 the text.
    std::regex item(R"re(<div data-kind="(box|note)">([\s\S]*?)</div>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), item);
         it != std::sregex_iterator(); ++it)
        messages.push_back({(*it)[1].str(), unescape((*it)[2].str())});
    return messages;
}

// The folders, logo and settings file are all written before the controller is constructed from
// these folders.
CatalogueApp::CatalogueApp(const AppOptions& options) {
    fs::path data = folder / "data";
    fs::path program = folder / "program";
    fs::create_directories(data / "Tamrix_WEB_Files");
    fs::create_directories(program);
    // With missingLogo the settings still name logo.jpg, but no such file exists.
    if (!options.missingLogo)
        testsupport::writeFile(data / "Tamrix_WEB_Files" / "logo.jpg", smallJpeg());
    // With missingDatabase, DBName points at "fehlt.fdb" in the temporary folder, a file that is
    // never created.
    std::string dbName = options.missingDatabase ? (folder / "fehlt.fdb").string() : databasePath();
    // The settings use CRLF line endings, and DEBUG takes options.debug verbatim ("OFF" by
    // default).
    testsupport::writeFile(data / "Tamrix_WEB_settings.ini",
                           "[Network]\r\nPort=8080\r\n[Database]\r\nDBName=" + dbName +
                               "\r\nDEBUG=" + options.debug +
                               "\r\n[Pictures]\r\nLogo=logo.jpg\r\n");
    // The settings error callback captures this and appends to settingsErrors.
    controller = std::make_unique<server::TIWServerController>(
        server::ControllerFolders{data, program},
        [this](const std::string& message) { settingsErrors.push_back(message); });
    frameworkLog_ = std::make_unique<common::Utf16LogFile>(program / "framework.log");
    sessionLog_ = std::make_unique<common::Utf16LogFile>(program / "session.log");
    registry_ = std::make_unique<web::SessionRegistry>(std::chrono::minutes(10), 100);
    // The application is given references to the registry, controller and both logs; app is
    // declared after all of them, so it is destroyed first.
    app = std::make_unique<web::Application>(*registry_, *controller, pages::createMainForm,
                                             *frameworkLog_, *sessionLog_);
}

// The sessions end first: the registry tells the application of each.
CatalogueApp::~CatalogueApp() {
    registry_->endAll();
    app.reset();
}

// The settings file's DBName is this path unless missingDatabase is set.
std::string CatalogueApp::databasePath() const {
    return catalogue.webAccount().database;
}

std::unique_ptr<webtest::InProcessBrowser> CatalogueApp::newBrowser(const std::string& peer) {
    auto browser = std::make_unique<webtest::InProcessBrowser>(*app);
    browser->peer = peer;
    return browser;
}

// The result is not checked for null; page, user and inRequest dereference it, so they need the
// browser to hold a live session id.
std::shared_ptr<web::Session> CatalogueApp::sessionOf(const webtest::InProcessBrowser& browser) {
    return registry_->find(browser.sessionId(), web::SessionRegistry::Clock::now());
}

pages::TfrmBuchliste& CatalogueApp::page(const webtest::InProcessBrowser& browser) {
    // Form 1 is taken to be the catalogue page; any other form type there throws std::bad_cast.
    return dynamic_cast<pages::TfrmBuchliste&>(*sessionOf(browser)->findForm(1));
}

server::TIWUserSession& CatalogueApp::user(const webtest::InProcessBrowser& browser) {
    return server::sessionOf(*sessionOf(browser));
}

void CatalogueApp::inRequest(const webtest::InProcessBrowser& browser,
                             const std::function<void(pages::TfrmBuchliste&)>& f) {
    std::shared_ptr<web::Session> session = sessionOf(browser);
    // The scope lives until f returns, so f runs with the session set current and locked.
    web::RequestScope scope(*session);
    f(dynamic_cast<pages::TfrmBuchliste&>(*session->findForm(1)));
}

std::vector<std::string> CatalogueApp::debugLog() const {
    // Each text is converted from Windows-1252 to UTF-8, so tests can compare against UTF-8
    // literals such as "Gräße".
    std::vector<std::string> texts = testsupport::debugLogTexts(controller->debugLogPath());
    for (std::string& text : texts) text = common::windows1252ToUtf8(text);
    return texts;
}

std::vector<std::string> CatalogueApp::logSince(size_t mark) const {
    std::vector<std::string> texts = debugLog();
    // A mark past the end is clamped: mark 7 with 5 texts gives an empty list.
    return {texts.begin() + static_cast<std::ptrdiff_t>(std::min(mark, texts.size())), texts.end()};
}

void PageTest::SetUp() {
    app = std::make_unique<CatalogueApp>();
    browser = app->newBrowser();
    // The ASSERT ends the test at once if the first page load does not answer 200.
    ASSERT_EQ(browser->get("/").status, 200);
}

std::vector<ShownMessage> PageTest::click(const std::string& control, webtest::Fields values,
                                          const std::string& argument) {
    browser->click(control, argument, std::move(values));
    return shownMessages(browser->html());
}

std::vector<int> resultIds(pages::TfrmBuchliste& page) {
    std::vector<int> ids;
    db::Query& list = page.ZQuery1;
    // Rows are numbered from 1 to recordCount, and the "ID" column index is looked up once.
    int count = list.recordCount();
    int id = list.fieldIndex("ID");
    for (int row = 1; row <= count; ++row) ids.push_back(list.fieldAt(row, id).asInteger());
    return ids;
}

}  // namespace pagetest
