#pragma once

#include <string>
#include <vector>

#include "app/health_check.h"
#include "common/utf16_log_file.h"
#include "data/catalogue_index.h"
#include "server/server_controller.h"
#include "web/page/server.h"

namespace app {

// The framework's stand-alone HTTP and HTTPS server for the controller: its
// ports from the settings, the certificates and the session log in the
// program folder, the catalogue page as every session's first page, the
// trusted proxies from the settings, the health address /healthz, and the
// catalogue index that the title searches of every session answer from.
class ServerHost {
  public:
    ServerHost(server::TIWServerController& controller, common::Utf16LogFile& frameworkLog);
    ~ServerHost();

    // Starts the listeners; returns the messages of those that could not start.
    std::vector<std::string> start();
    // The ports listened on (0 for a listener that did not start).
    int httpPort() const { return server_.httpPort(); }
    int httpsPort() const { return server_.httpsPort(); }
    void stop();

  private:
    common::Utf16LogFile sessionLog_;
    DatabaseHealth health_;
    data::CatalogueIndex catalogueIndex_;
    web::Server server_;
};

}  // namespace app
