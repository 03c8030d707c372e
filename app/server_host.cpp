#include "app/server_host.h"

#include "common/paths.h"
#include "db/statement_watchdog.h"
#include "pages/main_form.h"
#include "pages/title_address.h"
#include "server/run_environment.h"
#include "web/form.h"

namespace app {
namespace {

web::ServerSettings serverSettings(const server::TIWServerController& controller) {
    web::ServerSettings settings;
    settings.httpPort = controller.Port();
    settings.httpsPort = controller.SSLPort();
    settings.certificateFolder = common::programFolder();
    settings.trustedProxies = controller.TrustedProxies();
    settings.maxSessions = static_cast<std::size_t>(controller.MaxSessions());
    settings.newSessionsPerMinute = static_cast<std::size_t>(controller.NewSessionsPerMinute());
    settings.sessionTimeout = std::chrono::minutes(controller.SessionTimeout());
    return settings;
}

}  // namespace

ServerHost::ServerHost(server::TIWServerController& controller, common::Utf16LogFile& frameworkLog)
    : sessionLog_(server::sessionLogPath()),
      health_([&controller](std::string* error) { return checkDatabase(controller, error); },
              [&frameworkLog](bool reachable, const std::string& error) {
                  frameworkLog.append(reachable ? "Health: database reachable again"
                                                : "Health: database not reachable: " + error);
              }),
      server_(serverSettings(controller), controller, pages::createMainForm, frameworkLog,
              sessionLog_) {
    server_.addPageRoute(std::string(pages::kTitleAddressPrefix), pages::openTitleAddress);
    server_.addPlainRoute("/healthz",
                          [this](const web::HttpRequest&) { return healthAnswer(health_); });
}

ServerHost::~ServerHost() {
    stop();
}

std::vector<std::string> ServerHost::start() {
    return server_.start();
}

void ServerHost::stop() {
    // The statements under way are cancelled: the program ends without
    // waiting for them.
    db::StatementWatch::ShutdownScope cancelStatements;
    server_.stop();
}

}  // namespace app
