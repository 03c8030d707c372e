/*
 * Fills one web::PageTexts with German texts for the pages and messages the framework produces on
 * its own, and returns it by value.
 */
#include "server/page_words.h"

namespace server {

web::PageTexts germanPageTexts() {
    web::PageTexts texts;
    texts.language = "de";
    texts.busyHeading = "Bitte sp\u00e4ter noch einmal";
    texts.serverFull =
        "Der Server ist ausgelastet. Bitte versuchen Sie es sp\u00e4ter noch einmal.";
    // The minute named here is fixed text and is not taken from any setting.
    texts.tooManyNewSessions =
        "Von Ihrem Rechner aus wurden in kurzer Zeit zu viele neue Sitzungen begonnen. "
        "Bitte versuchen Sie es in einer Minute noch einmal.";
    texts.tooManySessions =
        "Von Ihrem Rechner aus sind zu viele Sitzungen ge\u00f6ffnet. "
        "Bitte versuchen Sie es sp\u00e4ter noch einmal.";
    texts.sessionBusy =
        "Ihre vorige Anfrage wird noch bearbeitet. "
        "Bitte versuchen Sie es gleich noch einmal.";
    texts.crossSiteNote = "Sie kommen von einer anderen Website.";
    texts.crossSiteLink = "Weiter zum Katalog";
    texts.sessionNotStarted = "Die Sitzung konnte nicht begonnen werden.";
    texts.unknownError = "Unbekannter Fehler";
    texts.messageBoxButton = "OK";
    texts.messageBoxLabel = "Meldung";
    return texts;
}

}  // namespace server
