#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/utf16_log_file.h"
#include "db/connection.h"
#include "db/value.h"
#include "server/server_controller.h"
#include "server/user_session.h"
#include "tests/db/test_catalogue.h"
#include "tests/support/temp_folder.h"
#include "tests/web/in_process_browser.h"
#include "web/controls/button.h"
#include "web/page/application.h"
#include "web/page/form.h"
#include "web/page/session_registry.h"

namespace pagetest {

// The first page of a test session, in place of the catalogue page: its
// creation opens the session's connection as the catalogue page's does; its
// buttons open the details page and the reader data page.
class HostForm : public web::Form {
  public:
    explicit HostForm(web::Session& session);

    int shows = 0;

  private:
    void formCreate();
    void formShow();
    void btnDetailsClick();
    void btnUserdataClick();
};

// The product's controller, user sessions and pages behind the framework's
// request handling (no sockets), on a fresh test catalogue whose settings
// row names the free-text columns "Standort", "Signatur", "Bemerkung".
class PageFixture : public ::testing::Test {
  protected:
    PageFixture();

    // The user session and the current page of the browser's session.
    server::TIWUserSession& userSession();
    web::Form& currentPage();
    template <class F>
    F* currentPageAs() {
        return dynamic_cast<F*>(&currentPage());
    }

    // Opens the details page of a title, or the reader data page of a
    // reader, from the host page.
    void openDetails(int bookId);
    void openUserdata(int userId);

    // Debug-log texts written after the mark, and the log file as it stands.
    size_t logMark();
    std::vector<std::string> logSince(size_t mark);
    std::string rawLog();

    // The first row's columns of a statement run as the web account.
    std::vector<db::Value> readRow(const std::string& sql);
    std::string readText(const std::string& sql);

    // Stores a picture in the images table and gives title 2 its key.
    void setCover(int imageId, const std::string& bytes);

    dbtest::TestCatalogue catalogue;
    testsupport::TempFolder folder;
    server::TIWServerController controller;
    common::Utf16LogFile frameworkLog{folder / "framework.log"};
    common::Utf16LogFile sessionLog{folder / "session.log"};
    web::SessionRegistry registry{std::chrono::minutes(10), 100};
    web::Application app{registry, controller,
                         [](web::Session& s) { return std::make_unique<HostForm>(s); },
                         frameworkLog, sessionLog};
    webtest::InProcessBrowser browser{app};

  private:
    server::ControllerFolders prepareFolders();
};

}  // namespace pagetest
