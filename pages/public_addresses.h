#pragma once

namespace server {
class TIWServerController;
}
namespace web {
class Server;
}

namespace pages {

// Adds the catalogue's addresses for the world outside a session to the
// server: the title pages /titel/<ID> for visitors without a session and
// links from other sites (the title address still opens the title in the
// visitor's session otherwise, and with ?katalog=1), their covers
// /umschlag/<ID>, /robots.txt, the sitemaps /sitemap.xml and
// /sitemap-<n>.xml, the OpenSearch description /opensearch.xml with its
// link in every page's head, and the search address /suche. Their database
// reads share a few connections of their own; the reads end with the
// server.
void addPublicAddresses(web::Server& server, server::TIWServerController& controller);

}  // namespace pages
