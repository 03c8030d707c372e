#pragma once

#include "web/http/http_message.h"

namespace web {

// The headers every answer carries: a Content-Security-Policy that allows
// no inline script and no framing, no MIME sniffing, no framing by other
// sites in older browsers, and no full address in the Referer sent to
// other sites.
void addSecurityHeaders(HttpResponse& response);

}  // namespace web
