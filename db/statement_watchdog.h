#pragma once

#include <chrono>
#include <list>

#include "db/firebird_client.h"

namespace db {

// Watches a call into the database (a statement, a fetch, a detach) while
// it lives. When the call runs past its time limit, the process's one
// watchdog thread asks the engine to cancel it (fb_cancel_raise): the call
// then fails with a cancel error. A call still running a second later (a
// server that does not answer, which never reads the request to cancel) is
// cut off (fb_cancel_abort): its attachment is closed on the client side
// and the call fails at once.
class StatementWatch {
  public:
    using Clock = std::chrono::steady_clock;

    // A limit of zero or less watches nothing.
    StatementWatch(Firebird::IAttachment* attachment, std::chrono::milliseconds limit);
    ~StatementWatch();
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

    // Brings the limit forward to now, from any thread: the watchdog
    // cancels the call at once and cuts it off a second later.
    void cancelNow();

    // True once the watchdog cancelled the call; cutOff() once it also
    // closed the attachment.
    bool cancelled() const;
    bool cutOff() const;

    // While a ShutdownScope lives, the calls under way are cancelled at
    // once and calls that start get a short limit: the program is ending
    // and waits for no statement.
    class ShutdownScope {
      public:
        ShutdownScope();
        ~ShutdownScope();
        ShutdownScope(const ShutdownScope&) = delete;
        ShutdownScope& operator=(const ShutdownScope&) = delete;
    };

    // How the watchdog sees one watched call.
    enum class Stage { Running, Cancelled, CutOff };
    struct Entry {
        Firebird::IAttachment* attachment;
        Clock::time_point due;  // of the next step
        Stage stage = Stage::Running;
    };

  private:
    bool active_ = false;
    std::list<Entry>::iterator entry_;
};

}  // namespace db
