/*
 * Registers the addresses served without a session: title pages, covers, sitemaps, robots.txt and
 * the OpenSearch descriptions. addPublicAddresses makes one PublicTitles, and every route lambda
 * shares it through a shared_ptr, so it is released only with the last route copy. Each handler
 * takes the id from the path and reads through PublicTitles. A failed read is logged and answered
 * with a busy page. Title pages and covers carry an ETag and get 304 when the browser already
 * holds that tag. The sitemap takes its ids from the catalogue snapshot when one is loaded, and
 * from the database otherwise.
 */
#include "public_pages/public_addresses.h"

#include <functional>
#include <memory>

#include "data/catalogue_snapshot.h"
#include "public_pages/cover_cache.h"
#include "public_pages/public_titles.h"
#include "public_pages/search_engines.h"
#include "public_pages/title_id.h"
#include "public_pages/title_page.h"
#include "server/server_controller.h"
#include "web/page/busy_page.h"
#include "web/page/content_hash.h"
#include "web/page/page_driver.h"
#include "web/page/server.h"

namespace public_pages {
namespace {

constexpr std::string_view kUnreachable =
    "Der Katalog ist gerade nicht erreichbar. Bitte versuchen Sie es sp\u00e4ter noch einmal.";

// The connections the public addresses share: one for their worker, and
// one more should the server be given more workers.
constexpr std::size_t kConnections = 2;

std::string_view pathOf(const web::HttpRequest& request) {
    std::string_view target = request.target;
    // "/titel/42?katalog=1" gives "/titel/42"; without a '?', find returns npos and substr keeps
    // the whole target.
    return target.substr(0, target.find('?'));
}

bool browserHolds(const web::HttpRequest& request, const std::string& etag) {
    // A substring match, so a tag anywhere in a list of several quoted tags counts; the quotes
    // stop one tag from matching inside another.
    return request.ifNoneMatch == "*" || request.ifNoneMatch.find(etag) != std::string::npos;
}

// A public answer that browsers and proxies may keep for five minutes and
// then ask again with its validator; 304 when the browser's copy is current.
web::HttpResponse validated(const web::HttpRequest& request, std::string etag,
                            std::string contentType, std::string body) {
    web::HttpResponse response;
    response.setHeader("Cache-Control", "public, max-age=300");
    response.setHeader("ETag", etag);
    if (browserHolds(request, etag)) {
        // The 304 keeps the cache headers and ETag but has no content type or body.
        response.status = 304;
        return response;
    }
    response.setHeader("Content-Type", std::move(contentType));
    response.body = std::move(body);
    return response;
}

// Write to the controller's debug log, which outlives the routes.
using ErrorLog = std::function<void(const std::string& what, const std::exception& error)>;
using NoteLog = std::function<void(const std::string& line)>;

web::HttpResponse unknownTitle() {
    web::HttpResponse response;
    response.status = 404;
    response.setHeader("Content-Type", "text/html; charset=utf-8");
    // no-store keeps the 404 out of caches, so a later request for the same address reaches the
    // server again.
    response.setHeader("Cache-Control", "no-store");
    response.body = unknownTitlePageHtml();
    return response;
}

web::HttpResponse titleAnswer(PublicTitles& titles, const std::string& origin,
                              const ErrorLog& logError, const web::HttpRequest& request) {
    std::optional<std::int32_t> id = titleIdOf(pathOf(request).substr(kTitleAddressPrefix.size()));
    // An id that titleIdOf rejects is answered like a missing title.
    if (!id) return unknownTitle();
    std::optional<PublicTitle> title;
    try {
        title = titles.title(*id);
    } catch (const std::exception& error) {
        logError("Titelseite " + std::to_string(*id), error);
        // A database failure gives a busy page, not a 404, so an outage does not look like a
        // missing title; the log line names the id.
        return web::busyPage(kUnreachable, std::chrono::seconds(30));
    }
    if (!title) return unknownTitle();
    // The page is made from the title's data, its captions and the site's
    // address: its hash is the validator of all three.
    std::string body = titlePageHtml(*title, origin);
    // HTTP entity tags are quoted strings, so the hash is wrapped in quotes.
    std::string etag = "\"" + web::contentHash(body) + "\"";
    return validated(request, std::move(etag), "text/html; charset=utf-8", std::move(body));
}

web::HttpResponse coverAnswer(PublicTitles& titles, const ErrorLog& logError,
                              const web::HttpRequest& request) {
    std::optional<std::int32_t> id = titleIdOf(pathOf(request).substr(kCoverAddressPrefix.size()));
    if (!id) return web::plainResponse(404, "Not Found");
    std::optional<std::string> bytes;
    try {
        bytes = titles.coverBytes(*id);
    } catch (const std::exception& error) {
        logError("Titelbild " + std::to_string(*id), error);
        return web::busyPage(kUnreachable, std::chrono::seconds(30));
    }
    if (!bytes) return web::plainResponse(404, "Not Found");
    std::string key = CoverCache::keyOf(*bytes);
    // The cache key doubles as the ETag. The cover bytes are still read from the database, but a
    // browser that holds the tag gets its 304 before any decode.
    std::string etag = "\"" + key + "\"";
    // browserHolds is true here, so validated returns 304, and the empty type and body are never
    // used.
    if (browserHolds(request, etag)) return validated(request, etag, {}, {});
    // The same checks and the same scaled JPEG as the details page's cover.
    CoverCache::Picture picture = coverCache().picture(key, *bytes);
    // Bytes that coverPictureAsJpeg turns into no picture answer 404, like a title without a
    // cover.
    if (!picture) return web::plainResponse(404, "Not Found");
    return validated(request, std::move(etag), "image/jpeg", *picture);
}

web::HttpResponse sitemapRequest(PublicTitles& titles, const CatalogueSnapshotSource& snapshotOf,
                                 const std::string& origin, const NoteLog& log,
                                 const ErrorLog& logError, const web::HttpRequest& request) {
    // The protocol wants absolute addresses, and only the setting gives them.
    if (origin.empty()) {
        log(std::string(pathOf(request)) +
            ": no sitemap without an absolute address: [Network] PublicAddress is not set");
        return web::plainResponse(404, "Not Found");
    }
    SitemapTitles listed;
    // The catalogue index holds every id in order; until it has loaded,
    // the database gives them, a file's worth at a time.
    if (std::shared_ptr<const data::CatalogueSnapshot> snapshot = snapshotOf()) {
        // The lambda holds the shared_ptr, so this snapshot stays alive while sitemapAnswer walks
        // it, even if the index is replaced meanwhile.
        listed.count = static_cast<std::int64_t>(snapshot->size());
        listed.forEach = [snapshot](std::int64_t first, std::int64_t count,
                                    const std::function<void(std::int32_t)>& each) {
            const std::vector<std::int32_t>& ids = snapshot->ids();
            // first is raised to 0 and the end is cut at the vector's size: with 1000 ids, first
            // 900 and count 200 visit indexes 900 to 999.
            auto begin = static_cast<std::size_t>(std::max<std::int64_t>(0, first));
            auto end = std::min(ids.size(), begin + static_cast<std::size_t>(count));
            for (std::size_t i = begin; i < end; ++i) each(ids[i]);
        };
        return sitemapAnswer(pathOf(request), origin, listed);
    }
    try {
        // forEach is called inside sitemapAnswer within this try, so database errors while listing
        // are caught and logged here too.
        listed.count = titles.titleCount();
        listed.forEach = [&titles](std::int64_t first, std::int64_t count,
                                   const std::function<void(std::int32_t)>& each) {
            titles.forEachTitleId(first, count, each);
        };
        return sitemapAnswer(pathOf(request), origin, listed);
    } catch (const std::exception& error) {
        logError("Sitemap", error);
        return web::busyPage(kUnreachable, std::chrono::seconds(30));
    }
}

}  // namespace

void addPublicAddresses(web::Server& server, server::TIWServerController& controller,
                        CatalogueSnapshotSource catalogueSnapshot) {
    PublicDatabase database{controller.DBName(),
                            controller.HostName(),
                            controller.DBUser(),
                            controller.DBPassword(),
                            std::chrono::seconds(controller.ConnectTimeout()),
                            std::chrono::seconds(controller.StatementTimeout()),
                            controller.ReaderNamesShown() == server::ReaderNames::All};
    // kConnections bounds how many database connections all the public routes together may open.
    auto titles = std::make_shared<PublicTitles>(std::move(database), kConnections);
    // Absolute addresses come from the setting alone, never from a Host.
    std::string origin = controller.PublicAddress();
    NoteLog log = [&controller](const std::string& line) { controller.DebugLog(line); };
    ErrorLog logError = [log](const std::string& what, const std::exception& error) {
        log(what + ": " + error.what());
    };

    server.addPublicRoute(
        std::string(kTitleAddressPrefix),
        [titles, origin, logError](const web::HttpRequest& request) {
            return titleAnswer(*titles, origin, logError, request);
        },
        std::string(kOpenInCatalogueFlag));
    server.addPublicRoute(std::string(kCoverAddressPrefix),
                          [titles, logError](const web::HttpRequest& request) {
                              return coverAnswer(*titles, logError, request);
                          });
    // The one "/sitemap" route serves the index and the numbered files; sitemapAnswer tells them
    // apart by the path it is given.
    server.addPublicRoute("/sitemap", [titles, catalogueSnapshot, origin, log,
                                       logError](const web::HttpRequest& request) {
        return sitemapRequest(*titles, catalogueSnapshot, origin, log, logError, request);
    });
    server.addPlainRoute("/robots.txt",
                         [origin](const web::HttpRequest&) { return robotsAnswer(origin); });
    server.addPlainRoute("/opensearch.xml",
                         [origin](const web::HttpRequest&) { return openSearchAnswer(origin); });
    server.addPlainRoute("/opensearch-alle.xml", [origin](const web::HttpRequest&) {
        return openSearchAnswer(origin, OpenSearchKind::EveryField);
    });
    // These register the description addresses that every page's head links to.
    web::PageDriver::setSearchDescription("/opensearch.xml", "Tamrix WEB-OPAC");
    web::PageDriver::addSearchDescription("/opensearch-alle.xml", kEveryFieldEngine);
}

}  // namespace public_pages
