/*
 * Records what the web server reports during a test. A Trace collects event lines under a mutex,
 * and RecordingEvents counts new sessions and gives each one a TestUserSession that shares its
 * trace. Each reported exception is stored as its class name and message. Flags let a test make a
 * session's end or the report itself throw.
 */
#include "tests/web/recording_events.h"

#include <stdexcept>

#include "common/errors.h"
#include "server/page_words.h"
#include "web/page/session.h"

namespace webtest {

void Trace::add(std::string line) {
    std::lock_guard guard(mutex_);
    lines_.push_back(std::move(line));
}

std::vector<std::string> Trace::lines() const {
    // lines() returns a copy taken under the same lock that add() uses.
    std::lock_guard guard(mutex_);
    return lines_;
}

TestUserSession::TestUserSession(web::Session& session, std::shared_ptr<Trace> trace,
                                 bool throwOnEnd)
    : web::UserSessionBase(session), trace_(std::move(trace)), throwOnEnd_(throwOnEnd) {}

TestUserSession::~TestUserSession() {
    trace_->add("user session freed");
}

void TestUserSession::onSessionEnd() {
    trace_->add("user session ending");
    if (throwOnEnd_) throw std::runtime_error("closing the connection failed");
}

RecordingEvents::RecordingEvents() {
    // Each recorder installs the German page texts, so tests built on it see the product's words.
    web::usePageTexts(server::germanPageTexts());
}

std::unique_ptr<web::UserSessionBase> RecordingEvents::newSession(web::Session& session) {
    ++newSessions;
    trace->add("new session");
    return std::make_unique<TestUserSession>(session, trace, throwOnSessionEnd);
}

void RecordingEvents::exception(web::Session& session, const std::exception& error) {
    {
        std::lock_guard guard(mutex_);
        // The lock covers only the list, and it is released before the optional throw below.
        exceptions_.push_back(common::exceptionClassName(error) + ": " + error.what());
    }
    // Only a TestUserSession counts error reports; any other user session is left alone.
    if (auto* user = dynamic_cast<TestUserSession*>(session.userSession())) ++user->errorReports;
    if (throwInReport) throw std::runtime_error("the report failed as well");
}

std::vector<std::string> RecordingEvents::exceptions() const {
    std::lock_guard guard(mutex_);
    return exceptions_;
}

}  // namespace webtest
