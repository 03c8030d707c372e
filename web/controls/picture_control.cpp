/*
 * Names picture types from their leading bytes and draws picture controls as img elements whose
 * address carries the page id, the control name and a hash of the bytes.
 */
#include "web/controls/picture_control.h"

#include "web/page/content_hash.h"
#include "web/page/form.h"
#include "web/page/html_element.h"

namespace web {

std::string pictureContentType(std::string_view bytes) {
    auto startsWith = [bytes](std::string_view signature) {
        return bytes.substr(0, signature.size()) == signature;
    };
    // Each check compares a prefix: bytes shorter than a signature never match it, and an empty
    // buffer falls through to the default.
    if (startsWith("\xFF\xD8\xFF")) return "image/jpeg";
    if (startsWith("\x89PNG\r\n\x1A\n")) return "image/png";
    if (startsWith("GIF87a") || startsWith("GIF89a")) return "image/gif";
    if (startsWith("BM")) return "image/bmp";
    return "application/octet-stream";
}

std::string PictureControl::elementTag() const {
    // With no picture the control is a div, and fill then stops after drawing the frame and writes
    // no src.
    return picture() ? "img" : "div";
}

void PictureControl::fill(HtmlElement& element) {
    element.addClass("tx-picture");
    if (border_ > 0) element.style("border", std::to_string(border_) + "px solid black");
    std::optional<Picture> shown = picture();
    if (!shown) return;
    // The hash changes with the bytes, so the address changes too.
    element.attr("src", "/img/" + std::to_string(form().id()) + "/" + name() +
                            "?v=" + contentHash(*shown->bytes));
    element.attr("alt", altText_);
}

}  // namespace web
