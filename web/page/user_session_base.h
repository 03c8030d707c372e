#pragma once

namespace web {

class Session;

// Base of the product's per-visitor state. The framework creates one through
// the new-session event, keeps it with the session and frees it when the
// session ends, before the session's pages.
class UserSessionBase {
  public:
    explicit UserSessionBase(Session& session) : session_(session) {}
    virtual ~UserSessionBase() = default;
    UserSessionBase(const UserSessionBase&) = delete;
    UserSessionBase& operator=(const UserSessionBase&) = delete;

    Session& session() const { return session_; }

    // Runs when the session ends, just before the framework frees the user
    // session (and after it, the session's pages). Whatever it throws is
    // discarded, so this is the place for closing work that may fail.
    virtual void onSessionEnd() {}

  private:
    Session& session_;
};

}  // namespace web
