#pragma once

#include <string>
#include <string_view>

namespace web {

// A static file of the browser side, built into the program. Its address
// carries a hash of its content, so browsers may keep it for a year.
struct ClientAsset {
    std::string path;  // without the version
    std::string url;   // path?v=<hash>
    std::string version;
    std::string contentType;
    std::string body;
    std::string gzipped;
};

const ClientAsset& clientScript();
const ClientAsset& clientStyle();

// The asset served under path; null when there is none.
const ClientAsset* findClientAsset(std::string_view path);

// The texts themselves: web/assets/page.js and page.css, compiled in by
// web/embed_file.cmake.
std::string_view clientScriptText();
std::string_view clientStyleText();

}  // namespace web
