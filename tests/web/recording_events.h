#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "web/page/server.h"
#include "web/page/user_session_base.h"

namespace webtest {

// Lines that tests read back to see what happened in which order.
class Trace {
  public:
    void add(std::string line);
    std::vector<std::string> lines() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

class TestUserSession : public web::UserSessionBase {
  public:
    TestUserSession(web::Session& session, std::shared_ptr<Trace> trace, bool throwOnEnd);
    ~TestUserSession() override;
    void onSessionEnd() override;

    const std::shared_ptr<Trace>& trace() const { return trace_; }

    int errorReports = 0;

  private:
    std::shared_ptr<Trace> trace_;
    bool throwOnEnd_;
};

// Stands in for the product's server controller: records the new-session
// and error events.
class RecordingEvents : public web::ServerEvents {
  public:
    // Hands the framework the product's words, as the controller does.
    RecordingEvents();

    std::unique_ptr<web::UserSessionBase> newSession(web::Session& session) override;
    void exception(web::Session& session, const std::exception& error) override;

    std::vector<std::string> exceptions() const;

    std::shared_ptr<Trace> trace = std::make_shared<Trace>();
    std::atomic<int> newSessions{0};
    bool throwOnSessionEnd = false;
    bool throwInReport = false;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> exceptions_;
};

}  // namespace webtest
