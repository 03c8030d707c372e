/*
 * Keeps one visitor's page stack, queued messages and user session, plus a thread-local pointer to
 * the session whose request the thread serves. RequestScope locks the session's mutex and sets
 * that pointer for one request; on exit it restores the pointer, unlocks, then runs the registry's
 * pending end if the sweep left one. end() tears the session down once: user session first, then
 * pages from the top down, swallowing their exceptions.
 */
#include "web/page/session.h"

#include "web/page/form.h"
#include "web/page/user_session_base.h"

namespace web {
namespace {

// Each server thread sees only its own session; RequestScope and end() save and restore the
// previous value, so nesting on one thread unwinds correctly.
thread_local Session* currentSession = nullptr;

}  // namespace

Session::Session(std::string id) : id_(std::move(id)) {}

Session::~Session() {
    end();
}

void Session::end() {
    // Makes end() run once: the destructor calls it again after the registry already ended the
    // session.
    if (ended_) return;
    ended_ = true;
    Session* previous = currentSession;
    // Teardown code in onSessionEnd or a page's destroy step can reach this session through
    // Session::current().
    currentSession = this;
    if (userSession_) {
        try {
            userSession_->onSessionEnd();
        } catch (...) {
        }
        userSession_.reset();
    }
    while (!forms_.empty()) {
        // The page is off the stack before its destroy step runs, and the stack shrinks even when
        // that step throws.
        std::unique_ptr<Form> form = std::move(forms_.back());
        forms_.pop_back();
        try {
            form->destroy_();
        } catch (...) {
        }
    }
    shownForm_ = nullptr;
    messages_.clear();
    currentSession = previous;
}

Session* Session::current() {
    return currentSession;
}

void Session::showMessage(std::string text) {
    messages_.push_back({true, std::move(text)});
}

void Session::showNotification(std::string text) {
    messages_.push_back({false, std::move(text)});
}

Form* Session::activeForm() const {
    return forms_.empty() ? nullptr : forms_.back().get();
}

Form* Session::findForm(int id) const {
    for (const auto& form : forms_)
        if (form->id() == id) return form.get();
    return nullptr;
}

Form* Session::backToMainForm() {
    if (forms_.empty()) return nullptr;
    // Starts at index 1 so the first page stays; released pages remain on the stack until
    // takeReleasedForm removes them.
    for (std::size_t i = 1; i < forms_.size(); ++i) forms_[i]->release();
    return forms_.front().get();
}

std::string Session::logId() const {
    return id_.substr(0, 8);
}

std::unique_ptr<Form> Session::takeReleasedForm() {
    // Counts down from the top and stops before index 0, so the first page is never taken; with
    // three pages it checks index 2, then 1.
    for (std::size_t i = forms_.size(); i-- > 1;) {
        if (!forms_[i]->released()) continue;
        std::unique_ptr<Form> released = std::move(forms_[i]);
        forms_.erase(forms_.begin() + static_cast<std::ptrdiff_t>(i));
        // Otherwise shownForm_ would keep pointing at a page that is freed once the returned
        // pointer goes.
        if (shownForm_ == released.get()) shownForm_ = nullptr;
        return released;
    }
    return nullptr;
}

Form* Session::takeFormToShow() {
    Form* active = activeForm();
    // Hands each page out once per time it becomes current: when page B above A is taken,
    // shownForm_ clears and A is returned again.
    if (!active || active == shownForm_) return nullptr;
    shownForm_ = active;
    return active;
}

void Session::setUserSession(SessionKeeping, std::unique_ptr<UserSessionBase> userSession) {
    userSession_ = std::move(userSession);
}

void Session::enter(SessionKeeping, std::string peerAddress, bool localPeer, bool secure) {
    peerAddress_ = std::move(peerAddress);
    localPeer_ = localPeer;
    secure_ = secure;
    // Once set, it is never cleared here; a later plain request leaves it true.
    if (secure) httpsOnly_ = true;
}

void Session::pushForm(std::unique_ptr<Form> form) {
    form->create_();  // a page whose creation fails is never shown
    forms_.push_back(std::move(form));
}

void Session::reportError(const std::exception& error) {
    if (errorReport_)
        errorReport_(*this, error);
    else
        showMessage(error.what());
}

Session::RequestScope::RequestScope(Session& session)
    : session_(session), lock_(session.mutex_), previous_(currentSession) {
    currentSession = &session_;
}

Session::RequestScope::~RequestScope() {
    currentSession = previous_;
    lock_.unlock();
    // The exchange clears the flag, so the pending end runs once; it runs after unlocking because
    // pendingEnd_ takes the lock itself.
    if (session_.endPending_.exchange(false) && session_.pendingEnd_)
        session_.pendingEnd_(session_);
}

}  // namespace web
