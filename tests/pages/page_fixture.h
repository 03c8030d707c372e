#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/utf16_log_file.h"
#include "pages/main_unit.h"
#include "server/server_controller.h"
#include "server/user_session.h"
#include "tests/db/test_catalogue.h"
#include "tests/support/temp_folder.h"
#include "tests/web/in_process_browser.h"
#include "web/page/application.h"
#include "web/page/session_registry.h"

namespace pagetest {

// A message box ("box") or notification ("note") of an answer.
struct ShownMessage {
    std::string kind;
    std::string text;  // line breaks as "\n"
    bool operator==(const ShownMessage&) const = default;
};
std::vector<ShownMessage> shownMessages(const std::string& html);

struct AppOptions {
    std::string debug = "OFF";
    bool missingDatabase = false;
    bool missingLogo = false;
};

// The program's request handling without sockets: the server controller
// with its settings in a data folder, the catalogue page as first page, and
// the fixture catalogue (95 titles, readers "anna" and "bernd").
class CatalogueApp {
  public:
    explicit CatalogueApp(const AppOptions& options = {});
    ~CatalogueApp();

    std::unique_ptr<webtest::InProcessBrowser> newBrowser(const std::string& peer = "127.0.0.1");

    std::shared_ptr<web::Session> sessionOf(const webtest::InProcessBrowser& browser);
    pages::TfrmBuchliste& page(const webtest::InProcessBrowser& browser);
    server::TIWUserSession& user(const webtest::InProcessBrowser& browser);
    // Runs f as a request of the browser's session (its current session
    // set, the session locked): for calling handlers directly.
    void inRequest(const webtest::InProcessBrowser& browser,
                   const std::function<void(pages::TfrmBuchliste&)>& f);

    // The debug log's texts, and those written since a mark.
    std::vector<std::string> debugLog() const;
    size_t logMark() const { return debugLog().size(); }
    std::vector<std::string> logSince(size_t mark) const;

    std::string databasePath() const;

    dbtest::TestCatalogue catalogue;
    testsupport::TempFolder folder;
    std::unique_ptr<server::TIWServerController> controller;
    std::vector<std::string> settingsErrors;

  private:
    std::unique_ptr<common::Utf16LogFile> frameworkLog_;
    std::unique_ptr<common::Utf16LogFile> sessionLog_;
    std::unique_ptr<web::SessionRegistry> registry_;

  public:
    std::unique_ptr<web::Application> app;
};

// A test with a fresh app and one visitor who has loaded the page.
class PageTest : public ::testing::Test {
  protected:
    void SetUp() override;

    pages::TfrmBuchliste& page() { return app->page(*browser); }
    server::TIWUserSession& user() { return app->user(*browser); }
    void inRequest(const std::function<void(pages::TfrmBuchliste&)>& f) {
        app->inRequest(*browser, f);
    }
    // Clicks a control with the given posted values and returns the
    // messages of the answer.
    std::vector<ShownMessage> click(const std::string& control, webtest::Fields values = {},
                                    const std::string& argument = {});

    std::unique_ptr<CatalogueApp> app;
    std::unique_ptr<webtest::InProcessBrowser> browser;
};

// The IDs of the result list's rows, in order (fetches them all).
std::vector<int> resultIds(pages::TfrmBuchliste& page);

}  // namespace pagetest
