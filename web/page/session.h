#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "web/page/request_queue.h"

namespace web {

class Form;
class UserSessionBase;

// The key to the parts of a session that only the framework's session
// keeping reaches: its id (the visitor's secret), its expiry, its lock,
// starting, entering and ending it. Only the registry and the application
// make one; the pages cannot.
class SessionKeeping {
    friend class SessionRegistry;
    friend class Application;
    SessionKeeping() = default;
};

// One visitor's session: the user session that the product keeps for the
// visitor, the stack of the visitor's pages (the current page on top) and
// the messages waiting for the next answer. The framework serves one request
// of a session at a time.
class Session {
  public:
    explicit Session(std::string id);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The session whose request the calling thread serves; null when the
    // thread serves none.
    static Session* current();

    UserSessionBase* userSession() const { return userSession_.get(); }

    // Address of the visitor's computer, as seen in the current request.
    const std::string& peerAddress() const { return peerAddress_; }
    // True when the visitor sits at the server machine itself (loopback),
    // also behind a trusted reverse proxy (see TrustedProxies).
    bool isLocalPeer() const { return localPeer_; }
    // True when the current request came over HTTPS.
    bool isSecure() const { return secure_; }

    // Queue a message box (modal, one "OK" button) or a notification (a
    // note that disappears after 5 seconds or on a click). The caller goes
    // on; the browser shows them, in order, once the next answer has loaded.
    void showMessage(std::string text);
    void showNotification(std::string text);

    // The visitor's current page: the top of the page stack.
    Form* activeForm() const;
    // The page with the given number, if the session still has it.
    Form* findForm(int id) const;
    // Releases every page above the session's first page (the main form)
    // and returns that page, for instance to open another page on it.
    // Null when the session has no page yet.
    Form* backToMainForm();

    // Gives the session a new id when the answer to the current post is
    // sent; the old id (the visitor's old cookie) stops working. A login
    // calls it, so that an id known before the login is worth nothing after.
    void renewId() { renewIdRequested_ = true; }

    // The session's requests in turn, for the server: one is served, at
    // most two wait without a thread, more are refused.
    RequestQueue& requestQueue() { return requestQueue_; }

    // The first characters of the session id: enough to tell sessions apart
    // in a log, too few to take one over.
    std::string logId() const;

    // Reports an error of a page step: the error event, then the message
    // as a message box.
    void reportError(const std::exception& error);
    // True once the session has ended: its user session and pages are gone.
    bool ended() const { return ended_; }

    // The page stack and the answers, for the page cycle; the caller holds
    // the session.
    // The number of a new page.
    int newFormId() { return nextFormId_++; }
    // Runs the page's creation, then puts it on top of the stack (a page
    // whose creation fails is never shown).
    void pushForm(std::unique_ptr<Form> form);
    // Takes the topmost released page above the first off the stack; null
    // when none is released.
    std::unique_ptr<Form> takeReleasedForm();
    // The current page when its show step has not run since it became
    // current (from then on it counts as shown); null otherwise.
    Form* takeFormToShow();
    // Counts an answer showing this page; returns the answer's number.
    int countRender(int formId) {
        renderedFormId_ = formId;
        return ++renderCount_;
    }
    int renderCount() const { return renderCount_; }
    int renderedFormId() const { return renderedFormId_; }
    struct Message {
        bool modal;
        std::string text;
    };
    // The queued message boxes and notifications, in order; the queue is
    // empty afterwards.
    std::vector<Message> takeMessages() { return std::exchange(messages_, {}); }

    // For the session keeping alone (see SessionKeeping).
    const std::string& id(SessionKeeping) const { return id_; }
    void setId(SessionKeeping, std::string id) { id_ = std::move(id); }
    std::chrono::steady_clock::time_point expiry(SessionKeeping) const { return expiry_; }
    void setExpiry(SessionKeeping, std::chrono::steady_clock::time_point expiry) {
        expiry_ = expiry;
    }
    bool cameBack(SessionKeeping) const { return cameBack_; }
    void markCameBack(SessionKeeping) { cameBack_ = true; }
    std::mutex& requestLock(SessionKeeping) { return mutex_; }
    // How a request under way ends the session when the sweep found it busy.
    void setPendingEnd(SessionKeeping, std::function<void(Session&)> end) {
        pendingEnd_ = std::move(end);
    }
    void markEndPending(SessionKeeping) { endPending_ = true; }
    bool takeEndPending(SessionKeeping) { return endPending_.exchange(false); }
    // Frees the user session first, then the pages from the top down;
    // errors while freeing are discarded. The caller holds the session.
    void end(SessionKeeping) { end(); }
    void setErrorReport(SessionKeeping,
                        std::function<void(Session&, const std::exception&)> errorReport) {
        errorReport_ = std::move(errorReport);
    }
    void setUserSession(SessionKeeping, std::unique_ptr<UserSessionBase> userSession);
    // The visitor's address and connection as the current request names them.
    void enter(SessionKeeping, std::string peerAddress, bool localPeer, bool secure);
    bool httpsOnly(SessionKeeping) const { return httpsOnly_; }
    // Whether a new id was asked for since the last call.
    bool takeRenewIdRequest(SessionKeeping) { return std::exchange(renewIdRequested_, false); }

    class RequestScope;

  private:
    void end();

    std::string id_;  // changed only with both the session and the registry locked
    bool renewIdRequested_ = false;
    mutable std::mutex mutex_;  // held while a request of the session is served
    bool ended_ = false;
    std::chrono::steady_clock::time_point expiry_;  // guarded by the registry
    bool cameBack_ = false;  // a later request named it by its cookie; guarded by the registry
    // Set when the sweep found the session busy: the request under way ends
    // it as it finishes, through pendingEnd_ (set by the registry).
    std::atomic<bool> endPending_{false};
    std::function<void(Session&)> pendingEnd_;

    std::unique_ptr<UserSessionBase> userSession_;
    std::vector<std::unique_ptr<Form>> forms_;
    Form* shownForm_ = nullptr;  // the page whose show step ran last
    int nextFormId_ = 1;
    int renderCount_ = 0;     // answers written so far
    int renderedFormId_ = 0;  // the page of the last answer
    std::vector<Message> messages_;
    std::string peerAddress_;
    bool localPeer_ = false;
    bool secure_ = false;
    // A request of the session came over HTTPS: from then on its id is not
    // accepted over plain HTTP. Read before the session is locked.
    std::atomic<bool> httpsOnly_{false};
    std::function<void(Session&, const std::exception&)> errorReport_;
    RequestQueue requestQueue_{2};
};

// Serves one request of a session: locks the session and makes it the
// thread's current session; on every way out it clears the current session
// and unlocks, then ends the session if the sweep left that to it.
class Session::RequestScope {
  public:
    explicit RequestScope(Session& session);
    ~RequestScope();
    RequestScope(const RequestScope&) = delete;
    RequestScope& operator=(const RequestScope&) = delete;

  private:
    Session& session_;
    std::unique_lock<std::mutex> lock_;
    Session* previous_;
};

using RequestScope = Session::RequestScope;

}  // namespace web
