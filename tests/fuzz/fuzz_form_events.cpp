// A page post as any client may send it: the form data is decoded, its
// values go into the controls and its event runs the handler, all through
// the framework's request handling on its test pages. Any body must get an
// answer, and the session must go on serving its page.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/utf16_log_file.h"
#include "tests/support/temp_folder.h"
#include "tests/web/in_process_browser.h"
#include "tests/web/recording_events.h"
#include "tests/web/test_pages.h"
#include "web/page/application.h"
#include "web/page/session_registry.h"

namespace {

struct Framework {
    testsupport::TempFolder folder;
    common::Utf16LogFile frameworkLog{folder / "framework.log"};
    common::Utf16LogFile sessionLog{folder / "session.log"};
    webtest::RecordingEvents events;
    web::SessionRegistry registry{std::chrono::minutes(10), 1000};
    web::Application app{
        registry, events,
        [](web::Session& session) { return std::make_unique<webtest::TestMainForm>(session); },
        frameworkLog, sessionLog};
    webtest::InProcessBrowser browser{app};

    Framework() { browser.get(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Framework framework;
    webtest::InProcessBrowser& browser = framework.browser;
    // The tokens of the current page first, so that the input's own fields
    // (a later name wins) reach the event dispatch.
    std::string body = webtest::urlEncode(browser.tokens()) + "&";
    body.append(reinterpret_cast<const char*>(data), size);
    web::HttpRequest request;
    request.method = "POST";
    request.target = "/";
    request.host = "localhost";
    request.cookie = browser.cookie();
    request.contentType = "application/x-www-form-urlencoded";
    request.body = body;
    request.peerAddress = "127.0.0.1";
    web::HttpResponse answer = framework.app.handle(request);
    if (answer.status != 303 && answer.status != 400) std::abort();
    if (browser.get().status != 200) std::abort();
    return 0;
}
