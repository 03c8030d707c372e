/*
 * Sets fixed security headers through setHeader, replacing any headers of the same names already
 * present.
 */
#include "web/http/security_headers.h"

namespace web {

void addSecurityHeaders(HttpResponse& response) {
    // Inline styles are allowed; scripts, images and connections are limited to the page's own
    // origin.
    response.setHeader("Content-Security-Policy",
                       "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
                       "img-src 'self'; connect-src 'self'; form-action 'self'; "
                       "frame-ancestors 'none'; base-uri 'none'");
    response.setHeader("X-Content-Type-Options", "nosniff");
    response.setHeader("X-Frame-Options", "DENY");
    response.setHeader("Referrer-Policy", "same-origin");
}

}  // namespace web
