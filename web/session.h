#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace web {

class Form;
class UserSessionBase;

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

    // The first characters of the session id: enough to tell sessions apart
    // in a log, too few to take one over.
    std::string logId() const;

  private:
    friend class Control;
    friend class Form;
    friend class PageDriver;
    friend class RequestScope;
    friend class SessionRegistry;
    friend class Application;

    struct Message {
        bool modal;
        std::string text;
    };

    void pushForm(std::unique_ptr<Form> form);
    // Frees the user session first, then the pages from the top down;
    // errors while freeing are discarded. The caller holds the session.
    void end();
    void reportError(const std::exception& error);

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
};

// Serves one request of a session: locks the session and makes it the
// thread's current session; on every way out it clears the current session
// and unlocks, then ends the session if the sweep left that to it.
class RequestScope {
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

}  // namespace web
