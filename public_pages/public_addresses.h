#pragma once

#include <functional>
#include <memory>

namespace data {
class CatalogueSnapshot;
}
namespace server {
class TIWServerController;
}
namespace web {
class Server;
}

namespace public_pages {

// Adds the catalogue's addresses for the world outside a session to the
// server: the title pages /titel/<ID> for visitors without a session and
// links from other sites (the title address still opens the title in the
// visitor's session otherwise, and with ?katalog=1), their covers
// /umschlag/<ID>, /robots.txt, the sitemaps /sitemap.xml and
// /sitemap-<n>.xml, the OpenSearch descriptions /opensearch.xml (the title
// search) and /opensearch-alle.xml (every field) with their links in every
// page's head (its search address /suche opens a session's
// page and is the session pages' own route). Their database reads share a
// few connections of their own; the reads end with the server. The sitemap
// lists the ids of the catalogue index's current picture when there is
// one, and reads them from the database otherwise.
using CatalogueSnapshotSource = std::function<std::shared_ptr<const data::CatalogueSnapshot>()>;
void addPublicAddresses(web::Server& server, server::TIWServerController& controller,
                        CatalogueSnapshotSource catalogueSnapshot);

}  // namespace public_pages
