#include "db/statement_watchdog.h"

#include <ibase.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace db {
namespace {

using Clock = StatementWatch::Clock;
using Entry = StatementWatch::Entry;
using Stage = StatementWatch::Stage;

// Between the request to cancel and cutting the attachment off.
constexpr std::chrono::milliseconds kCutOffAfter{1000};
// The limit of a call while the program ends.
constexpr std::chrono::milliseconds kShutdownLimit{500};

// The deadlines of every watched call of the process and the one thread
// that acts on them. The cancel requests are made under the lock, so a
// call that has already unregistered is never touched.
class Watchdog {
  public:
    static Watchdog& instance() {
        static Watchdog watchdog;
        return watchdog;
    }

    std::list<Entry>::iterator add(Firebird::IAttachment* attachment,
                                   std::chrono::milliseconds limit) {
        attachment->addRef();  // the call may drop its own reference meanwhile
        std::lock_guard guard(mutex_);
        if (shutdowns_ > 0) limit = std::min(limit, kShutdownLimit);
        entries_.push_front({attachment, Clock::now() + limit});
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        wake_.notify_one();
        return entries_.begin();
    }

    Stage remove(std::list<Entry>::iterator entry) {
        Firebird::IAttachment* attachment = entry->attachment;
        Stage stage;
        {
            std::lock_guard guard(mutex_);
            stage = entry->stage;
            entries_.erase(entry);
        }
        // A cancel request that came as the call was ending would cancel the
        // attachment's next call: clear it.
        if (stage == Stage::Cancelled) {
            for (int option : {fb_cancel_disable, fb_cancel_enable}) request(attachment, option);
        }
        attachment->release();
        return stage;
    }

    Stage stageOf(std::list<Entry>::iterator entry) {
        std::lock_guard guard(mutex_);
        return entry->stage;
    }

    void hurry(std::list<Entry>::iterator entry) {
        std::lock_guard guard(mutex_);
        if (entry->stage == Stage::Running) entry->due = std::min(entry->due, Clock::now());
        wake_.notify_one();
    }

    void beginShutdown() {
        std::lock_guard guard(mutex_);
        ++shutdowns_;
        Clock::time_point now = Clock::now();
        for (Entry& entry : entries_)
            if (entry.stage == Stage::Running) entry.due = std::min(entry.due, now);
        wake_.notify_one();
    }

    void endShutdown() {
        std::lock_guard guard(mutex_);
        --shutdowns_;
    }

  private:
    Watchdog() = default;
    ~Watchdog() {
        {
            std::lock_guard guard(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    static void request(Firebird::IAttachment* attachment, int option) noexcept {
        try {
            fb::guarded(
                [&](fb::StatusWrapper* status) { attachment->cancelOperation(status, option); });
        } catch (...) {
            // Nothing runs any more, or the attachment is already closed.
        }
    }

    void run() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            Clock::time_point now = Clock::now();
            Clock::time_point next = Clock::time_point::max();
            for (Entry& entry : entries_) {
                if (entry.stage == Stage::CutOff) continue;
                if (entry.due <= now) {
                    bool cancel = entry.stage == Stage::Running;
                    request(entry.attachment, cancel ? fb_cancel_raise : fb_cancel_abort);
                    entry.stage = cancel ? Stage::Cancelled : Stage::CutOff;
                    entry.due = now + kCutOffAfter;
                    if (!cancel) continue;
                }
                next = std::min(next, entry.due);
            }
            if (next == Clock::time_point::max())
                wake_.wait(lock);
            else
                wake_.wait_until(lock, next);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::list<Entry> entries_;
    int shutdowns_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace

StatementWatch::StatementWatch(Firebird::IAttachment* attachment, std::chrono::milliseconds limit) {
    if (!attachment || limit <= std::chrono::milliseconds::zero()) return;
    entry_ = Watchdog::instance().add(attachment, limit);
    active_ = true;
}

StatementWatch::~StatementWatch() {
    if (active_) Watchdog::instance().remove(entry_);
}

void StatementWatch::cancelNow() {
    if (active_) Watchdog::instance().hurry(entry_);
}

bool StatementWatch::cancelled() const {
    return active_ && Watchdog::instance().stageOf(entry_) != Stage::Running;
}

bool StatementWatch::cutOff() const {
    return active_ && Watchdog::instance().stageOf(entry_) == Stage::CutOff;
}

StatementWatch::ShutdownScope::ShutdownScope() {
    Watchdog::instance().beginShutdown();
}

StatementWatch::ShutdownScope::~ShutdownScope() {
    Watchdog::instance().endShutdown();
}

}  // namespace db
