/*
 * Draws the fold toggle button and uses aria-expanded to report whether the fold starts open.
 */
#include "web/controls/fold_button.h"

#include "web/page/html_element.h"

namespace web {

FoldButton::FoldButton(Container& parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), caption_(std::move(caption)) {}

void FoldButton::fill(HtmlElement& element) {
    element.attr("type", "button");
    element.addClass("tx-button");
    element.addClass("tx-fold-toggle");
    element.attr("aria-expanded", openNext_ ? "true" : "false");
    // This is cleared once drawn, so only the answer after openInNextAnswer shows the fold open.
    openNext_ = false;
    element.text(caption_);
}

}  // namespace web
