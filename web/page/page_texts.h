#pragma once

#include <string>
#include <string_view>

namespace web {

// The words the framework itself puts into what visitors see: the language
// of every page, the pages it answers on its own and the error texts it
// makes up. The framework knows no language of its own; the product hands
// its words over at start, and until then these neutral ones stand.
struct PageTexts {
    // The lang attribute of every page.
    std::string language = "en";
    // The page of a server that takes no new visitor for now: its heading
    // and the reasons the framework gives.
    std::string busyHeading = "Please try again later";
    std::string serverFull = "The server is busy. Please try again later.";
    std::string tooManyNewSessions =
        "Too many new sessions were started from your computer in a short time. "
        "Please try again in a minute.";
    std::string tooManySessions =
        "Too many sessions are open from your computer. Please try again later.";
    // A session's request while its earlier ones are still being served.
    std::string sessionBusy =
        "Your previous request is still being processed. Please try again in a moment.";
    // The page of a visitor another site sent here: a note and the link on.
    std::string crossSiteNote = "You came here from another website.";
    std::string crossSiteLink = "Continue";
    // The answer when a new visitor's session cannot be started.
    std::string sessionNotStarted = "The session could not be started.";
    // The error reported for a page step that threw something other than
    // an exception.
    std::string unknownError = "Unknown error";
    // A message box's button, and the name screen readers give the box.
    std::string messageBoxButton = "OK";
    std::string messageBoxLabel = "Message";

    bool operator==(const PageTexts&) const = default;
};

// Makes texts the ones every later request uses. Call it at start, before
// serving; a request already under way may still use the former texts.
void usePageTexts(const PageTexts& texts);

// The texts now in use.
const PageTexts& pageTexts();

// The start of a short page the framework answers on its own, up to and
// with <body>: the language of pageTexts() and the title, escaped.
std::string ownPageStart(std::string_view title);

}  // namespace web
