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

// The texts themselves: web/page/assets/page.js and page.css, compiled in by
// web/page/embed_file.cmake and served as they stand (gzipped).
//
// The script locks the page while it loads and while a request is under
// way, posts clicks and drop-down changes, sends the asynchronous change
// event, clicks an entry's default button on Enter, opens and closes the
// fold of narrow screens, scrolls grids to their current row and shows the
// queued message boxes and notifications. No inline script is needed anywhere, so the page
// can forbid them.
//
// The stylesheet gives a 10-point font, absolutely placed controls, the
// grid, the lock while a request is under way, the message box and the
// notifications. Below 800 CSS pixels (phones) the placed layout gives way
// to one column: every container stacks its controls in their narrow order,
// entries and buttons grow to touch size, a grid with columns kept for
// narrow screens hides the others, and controls marked folded stay hidden
// until the fold button before them opens them.
std::string_view clientScriptText();
std::string_view clientStyleText();

}  // namespace web
