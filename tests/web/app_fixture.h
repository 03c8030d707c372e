/*
 * A gtest fixture that runs the framework's request handling on the test pages with no sockets. It
 * connects an Application to a session registry, an event recorder and two UTF-16 log files kept
 * in a temporary folder, plus a browser that calls the application directly. Member order matters:
 * folder is declared first, so it exists before the logs open files in it and is removed only
 * after they close. app is built from the members above it, and browser is built from app.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "common/utf16_log_file.h"
#include "tests/support/temp_folder.h"
#include "tests/web/in_process_browser.h"
#include "tests/web/recording_events.h"
#include "tests/web/test_pages.h"
#include "web/page/application.h"
#include "web/page/session.h"
#include "web/page/session_registry.h"

namespace webtest {

// The framework's request handling without sockets, on the test pages.
class AppFixture : public ::testing::Test {
  protected:
    std::shared_ptr<web::Session> sessionOf(const InProcessBrowser& b) {
        // Looks the session up by the id in the browser's cookie at the current time, so the
        // browser must already hold a session, usually from an earlier get.
        return registry.find(b.sessionId(), web::SessionRegistry::Clock::now());
    }
    TestMainForm& mainForm(const InProcessBrowser& b) {
        // Takes form id 1 to be the main form; the dynamic_cast to a reference throws
        // std::bad_cast if that form is of another type.
        return dynamic_cast<TestMainForm&>(*sessionOf(b)->findForm(1));
    }

    testsupport::TempFolder folder;
    common::Utf16LogFile frameworkLog{folder / "framework.log"};
    common::Utf16LogFile sessionLog{folder / "session.log"};
    RecordingEvents events;
    web::SessionRegistry registry{std::chrono::minutes(10), 100};
    web::MainFormFactory factory = [](web::Session& s) {
        return std::make_unique<TestMainForm>(s);
    };
    // The lambda calls factory on every use, so a test that assigns a new factory before the first
    // request changes which main form is built.
    web::Application app{registry, events, [this](web::Session& s) { return factory(s); },
                         frameworkLog, sessionLog};
    InProcessBrowser browser{app};
};

}  // namespace webtest
