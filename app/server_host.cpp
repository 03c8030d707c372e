#include "app/server_host.h"

#include "app/open_files.h"
#include "common/paths.h"
#include "db/statement_watchdog.h"
#include "pages/catalogue_index_use.h"
#include "pages/main_form.h"
#include "pages/search_address.h"
#include "pages/suggestion_address.h"
#include "pages/title_address.h"
#include "public_pages/public_addresses.h"
#include "server/run_environment.h"
#include "web/page/form.h"

namespace app {
namespace {

// Raises the open-files limit first: the connection total follows it.
web::ServerSettings serverSettings(server::TIWServerController& controller) {
    std::string note;
    std::size_t openFiles = raiseOpenFilesLimit(note);
    web::ServerSettings settings;
    settings.limits.maxConnections = connectionsWithin(openFiles);
    try {
        controller.DebugLog(note + ", connections " +
                            std::to_string(settings.limits.maxConnections));
    } catch (const std::exception&) {
        // The server starts without the line.
    }
    settings.httpPort = controller.Port();
    settings.httpsPort = controller.SSLPort();
    settings.certificateFolder = common::programFolder();
    settings.trustedProxies = controller.TrustedProxies();
    settings.hostNames = controller.HostNames();
    settings.limits.maxConnectionsPerClient =
        static_cast<std::size_t>(controller.MaxConnectionsPerClient());
    settings.limits.requestHeadTimeout = std::chrono::seconds(controller.RequestHeadTimeout());
    settings.maxSessions = static_cast<std::size_t>(controller.MaxSessions());
    settings.maxSessionsPerClient = static_cast<std::size_t>(controller.MaxSessionsPerClient());
    settings.newSessionsPerMinute = static_cast<std::size_t>(controller.NewSessionsPerMinute());
    settings.sessionTimeout = std::chrono::minutes(controller.SessionTimeout());
    return settings;
}

data::CatalogueIndexOptions catalogueIndexOptions(const server::TIWServerController& controller,
                                                  common::Utf16LogFile& frameworkLog) {
    data::CatalogueIndexOptions options;
    options.database = {.database = controller.DBName(),
                        .hostName = controller.HostName(),
                        .user = controller.DBUser(),
                        .password = controller.DBPassword(),
                        .connectTimeout = controller.ConnectTimeout()};
    options.log = [&frameworkLog](const std::string& text) { frameworkLog.append(text); };
    // The first visitor's session attaches the database before the index
    // reads every title (the pages end the wait once a session has
    // attached); without visitors the index loads a moment after start.
    options.firstLoadDelay = std::chrono::seconds(2);
    options.pictureFile = common::dataFolder() / "Tamrix_SQL_WEB_index.bin";
    return options;
}

}  // namespace

ServerHost::ServerHost(server::TIWServerController& controller, common::Utf16LogFile& frameworkLog)
    : sessionLog_(server::sessionLogPath()),
      health_([&controller](std::string* error) { return checkDatabase(controller, error); },
              [&frameworkLog](bool reachable, const std::string& error) {
                  frameworkLog.append(reachable ? "Health: database reachable again"
                                                : "Health: database not reachable: " + error);
              }),
      catalogueIndex_(catalogueIndexOptions(controller, frameworkLog)),
      server_(serverSettings(controller), controller, pages::createMainForm, frameworkLog,
              sessionLog_) {
    server_.addPageRoute(std::string(pages::kTitleAddressPrefix), pages::openTitleAddress);
    public_pages::addPublicAddresses(server_, controller, pages::catalogueSnapshot);
    server_.addPageRouteWithQuery(std::string(pages::kSearchAddress), pages::openSearchAddress);
    // Suggestions start no session. They come several a second from every
    // visitor typing and each takes a fraction of a millisecond, bounded
    // (the first 100 characters, a bounded pass of the index): they are
    // served beside the scripts and the health probe, not on the crawlers'
    // single worker, whose slow title pages they would wait behind.
    server_.addPlainRoute(
        std::string(pages::kSuggestionsAddress), [](const web::HttpRequest& request) {
            return pages::suggestionsAnswer(request, pages::catalogueSnapshot().get());
        });
    server_.addPlainRoute("/healthz",
                          [this](const web::HttpRequest&) { return healthAnswer(health_); });
}

ServerHost::~ServerHost() {
    stop();
}

std::vector<std::string> ServerHost::start() {
    // Until the index has loaded, the database answers every search.
    catalogueIndex_.start();
    pages::useCatalogueIndex(&catalogueIndex_);
    return server_.start();
}

void ServerHost::stop() {
    // The statements under way are cancelled: the program ends without
    // waiting for them.
    db::StatementWatch::ShutdownScope cancelStatements;
    pages::useCatalogueIndex(nullptr);
    catalogueIndex_.stop();
    server_.stop();
}

}  // namespace app
