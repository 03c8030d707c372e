/*
 * Builds the text answers that search engines and browsers fetch: robots.txt, the OpenSearch
 * descriptions, and the sitemap or sitemap index. Each answer is a complete body built in memory
 * and sent with its content type and a public caching header. The origin is escaped wherever it
 * goes into XML. sitemapAnswer splits the titles into files of perFile ids and reads the ids for
 * one file through the forEach callback of SitemapTitles.
 */
#include "public_pages/search_engines.h"

#include <charconv>

#include "web/page/html_escape.h"

namespace public_pages {
namespace {

web::HttpResponse xmlAnswer(std::string body, std::string_view type, std::string_view caching) {
    web::HttpResponse response;
    response.setHeader("Content-Type", std::string(type));
    response.setHeader("Cache-Control", std::string(caching));
    response.body = std::move(body);
    return response;
}

constexpr std::string_view kXmlType = "application/xml; charset=utf-8";
constexpr std::string_view kSitemapCaching = "public, max-age=300";

// The n of "/sitemap-<n>.xml"; 0 for anything else.
std::int64_t sitemapFileNumber(std::string_view path) {
    constexpr std::string_view prefix = "/sitemap-";
    constexpr std::string_view suffix = ".xml";
    // A path with nothing between prefix and suffix, such as "/sitemap-.xml", returns 0 here,
    // which also guarantees that digits is not empty when front() is read below.
    if (path.size() <= prefix.size() + suffix.size() || !path.starts_with(prefix) ||
        !path.ends_with(suffix))
        return 0;
    std::string_view digits =
        path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    // A leading zero is refused so that each file has only one path: "/sitemap-01.xml" gives 0
    // rather than 1.
    if (digits.front() == '0') return 0;
    std::int64_t n = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Letters, or a number too big for int64, leave error set or end short of the suffix and give
    // 0, e.g. "/sitemap-2a.xml" stops at 'a'. A minus sign parses as a negative number, which
    // sitemapAnswer refuses with n < 1.
    return error == std::errc() && end == digits.data() + digits.size() ? n : 0;
}

std::string urlSet(std::string_view origin, const SitemapTitles& titles, std::int64_t first,
                   std::int64_t count) {
    std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    std::string base = "<url><loc>";
    // The attribute rule escapes all five of XML's special characters.
    web::html::escapeInto(base, origin, web::html::Rule::Attribute);
    base += "/titel/";
    // The reservation allows per id the base plus 24 bytes, which cover the 13 of "</loc></url>\n"
    // and a ten-digit id.
    body.reserve(body.size() + static_cast<std::size_t>(count) * (base.size() + 24));
    // forEach may deliver fewer than count ids, as it does for the last file; count only bounds
    // them.
    titles.forEach(first, count, [&](std::int32_t id) {
        body += base;
        body += std::to_string(id);
        body += "</loc></url>\n";
    });
    body += "</urlset>\n";
    return body;
}

}  // namespace

web::HttpResponse robotsAnswer(std::string_view origin) {
    std::string body =
        "User-agent: *\n"
        "Allow: /titel/\n"
        "Allow: /umschlag/\n"
        "Disallow: /titel/*?\n"
        "Disallow: /\n";
    // Without an origin no Sitemap line is written, as there is no absolute address to give.
    if (!origin.empty()) body += "\nSitemap: " + std::string(origin) + "/sitemap.xml\n";
    web::HttpResponse response;
    response.setHeader("Content-Type", "text/plain; charset=utf-8");
    response.setHeader("Cache-Control", "public, max-age=3600");
    response.body = std::move(body);
    return response;
}

web::HttpResponse openSearchAnswer(std::string_view origin, OpenSearchKind kind) {
    const bool every = kind == OpenSearchKind::EveryField;
    std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<OpenSearchDescription xmlns=\"http://a9.com/-/spec/opensearch/1.1/\">\n";
    body += every ? "<ShortName>OPAC alle Felder</ShortName>\n"
                    "<Description>Suche in allen Feldern im Katalog der Bibliothek</Description>\n"
                  : "<ShortName>Tamrix WEB-OPAC</ShortName>\n"
                    "<Description>Titelsuche im Katalog der Bibliothek</Description>\n";
    body +=
        "<InputEncoding>UTF-8</InputEncoding>\n"
        "<Url type=\"text/html\" method=\"get\" template=\"";
    web::html::escapeInto(body, origin, web::html::Rule::Attribute);
    // The & is written as &amp; because the template stands inside an XML attribute.
    body += every ? "/suche?begriff={searchTerms}&amp;in=alle" : "/suche?begriff={searchTerms}";
    body += "\"/>\n</OpenSearchDescription>\n";
    return xmlAnswer(std::move(body), "application/opensearchdescription+xml; charset=utf-8",
                     "public, max-age=3600");
}

web::HttpResponse sitemapAnswer(std::string_view path, std::string_view origin,
                                const SitemapTitles& titles, std::size_t perFile) {
    // A perFile of 0 is treated as 1, so the division below never divides by zero.
    const auto size = static_cast<std::int64_t>(std::max<std::size_t>(1, perFile));
    // Ceiling division: 120001 titles at 50000 per file give (120001 + 49999) / 50000 = 3 files.
    // Zero titles still give one file, and it is empty.
    const std::int64_t files = titles.count <= size ? 1 : (titles.count + size - 1) / size;
    if (path == "/sitemap.xml") {
        // A single file is served directly as /sitemap.xml, with no index.
        if (files == 1)
            return xmlAnswer(urlSet(origin, titles, 0, titles.count), kXmlType, kSitemapCaching);
        std::string body =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
        for (std::int64_t n = 1; n <= files; ++n) {
            body += "<sitemap><loc>";
            web::html::escapeInto(body, origin, web::html::Rule::Attribute);
            body += "/sitemap-" + std::to_string(n) + ".xml</loc></sitemap>\n";
        }
        body += "</sitemapindex>\n";
        return xmlAnswer(std::move(body), kXmlType, kSitemapCaching);
    }
    std::int64_t n = sitemapFileNumber(path);
    // With only one file the numbered paths are 404, so the same list is never served under two
    // addresses. With 3 files, /sitemap-4.xml is 404.
    if (n < 1 || files == 1 || n > files) return web::plainResponse(404, "Not Found");
    // File n starts at place (n - 1) * size. The last file asks for size ids but gets only those
    // that are left.
    return xmlAnswer(urlSet(origin, titles, (n - 1) * size, size), kXmlType, kSitemapCaching);
}

}  // namespace public_pages
