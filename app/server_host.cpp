#include "app/server_host.h"

#include "common/paths.h"
#include "pages/main_form.h"
#include "pages/title_address.h"
#include "server/run_environment.h"
#include "web/form.h"

namespace app {

ServerHost::ServerHost(server::TIWServerController& controller, common::Utf16LogFile& frameworkLog)
    : sessionLog_(server::sessionLogPath()),
      server_(
          web::ServerSettings{
              .httpPort = controller.Port(),
              .httpsPort = controller.SSLPort(),
              .certificateFolder = common::programFolder(),
          },
          controller, pages::createMainForm, frameworkLog, sessionLog_) {
    server_.addPageRoute(std::string(pages::kTitleAddressPrefix), pages::openTitleAddress);
}

ServerHost::~ServerHost() {
    stop();
}

std::vector<std::string> ServerHost::start() {
    return server_.start();
}

void ServerHost::stop() {
    server_.stop();
}

}  // namespace app
