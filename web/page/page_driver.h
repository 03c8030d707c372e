#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace web {

class Form;
class FormValues;
class Session;

// The page cycle of one request: the two phases of a post, page release and
// show, and writing the page. The caller holds the session (RequestScope).
class PageDriver {
  public:
    // True when a post was made on the session's last answer: its current
    // page and its latest render number.
    static bool isCurrent(const Session& session, int formId, int renderNumber);

    // First phase: the posted values go into the controls of the page that
    // were drawn and are enabled; other values are dropped.
    static void applyValues(Form& form, const FormValues& values);

    // Second phase: runs the handler of the posted control only if it is on
    // the page, was drawn, is visible and enabled, and offers this event.
    // Returns false when the event is refused.
    static bool fireEvent(Form& form, std::string_view control, std::string_view argument);
    static bool fireAsyncChange(Form& form, std::string_view control);

    // Frees the pages released by the handler and runs the show step of
    // the page that became current.
    static void settlePages(Session& session);

    // Runs the render step of the current page and writes it, with the
    // queued message boxes and notifications.
    static std::string renderPage(Session& session);

    // The OpenSearch descriptions that every page names in its head (none
    // while unset): set names the first, add one more; before the first
    // request.
    static void setSearchDescription(std::string address, std::string title);
    static void addSearchDescription(std::string address, std::string title);

    // Runs a step of a page; an exception is reported (error event, then a
    // message box) instead of leaving. Returns false when it failed.
    static bool guarded(Session& session, const std::function<void()>& step);
};

}  // namespace web
