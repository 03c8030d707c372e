/*
 * Builds the script and the stylesheet once each, on first use, and finds them by path. Each asset
 * keeps its body, a gzip copy and a content hash that its url carries as ?v=, so a changed body
 * gets a new url.
 */
#include "web/page/client_assets.h"

#include "web/http/gzip.h"
#include "web/page/content_hash.h"

namespace web {
namespace {

ClientAsset makeAsset(std::string path, std::string contentType, std::string_view body) {
    ClientAsset asset;
    asset.path = std::move(path);
    asset.version = contentHash(body);
    asset.url = asset.path + "?v=" + asset.version;
    asset.contentType = std::move(contentType);
    asset.body = std::string(body);
    asset.gzipped = gzipCompress(asset.body);
    return asset;
}

}  // namespace

const ClientAsset& clientScript() {
    // A function-local static: C++ builds it once, even when several workers make the first call
    // together.
    static const ClientAsset asset =
        makeAsset("/assets/app.js", "text/javascript; charset=utf-8", clientScriptText());
    return asset;
}

const ClientAsset& clientStyle() {
    static const ClientAsset asset =
        makeAsset("/assets/app.css", "text/css; charset=utf-8", clientStyleText());
    return asset;
}

const ClientAsset* findClientAsset(std::string_view path) {
    if (path == clientScript().path) return &clientScript();
    if (path == clientStyle().path) return &clientStyle();
    return nullptr;
}

}  // namespace web
