#pragma once

#include <functional>
#include <string_view>
#include <utility>

namespace web {

// One event of a control or page, connected to one handler: a member function
// of the page, with the event's arguments or without any.
//   btnLogin->onClick(this, &TfrmBuchliste::btnLoginClick);
template <class... Args>
class Event {
  public:
    template <class T>
    void connect(T* object, void (T::*handler)(Args...)) {
        handler_ = [object, handler](Args... args) { (object->*handler)(args...); };
    }

    template <class T>
    requires(sizeof...(Args) > 0) void connect(T* object, void (T::*handler)()) {
        handler_ = [object, handler](Args...) { (object->*handler)(); };
    }

    void connect(std::function<void(Args...)> handler) { handler_ = std::move(handler); }

    bool connected() const { return static_cast<bool>(handler_); }

    // Runs the handler, if any; its exceptions pass to the caller.
    void operator()(Args... args) const {
        if (handler_) handler_(args...);
    }

  private:
    std::function<void(Args...)> handler_;
};

// Runs a connected event that takes no argument from the browser; false
// when nothing is connected or the post carried an argument.
inline bool fireSimpleEvent(const Event<>& event, std::string_view argument) {
    if (!argument.empty() || !event.connected()) return false;
    event();
    return true;
}

}  // namespace web
