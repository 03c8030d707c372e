/*
 * Draws a region as a div with its own background and border and its child controls inside, and
 * works out the width its children are designed against.
 */
#include "web/controls/region.h"

#include "web/page/html_element.h"

namespace web {

Region::Region(Container& parent, std::string name)
    : Control(parent, std::move(name)), Container(parent.form()) {}

void Region::setBorder(int width, std::string color) {
    borderWidth_ = width;
    borderColor_ = std::move(color);
}

int Region::designWidth() const {
    // Top and bottom regions span their parent and take its width: width 200 with left alignment
    // gives 200, and with top alignment gives the parent's width.
    if (width() > 0 && align() != Align::Top && align() != Align::Bottom) return width();
    return parent().designWidth();
}

void Region::fill(HtmlElement& element) {
    element.addClass("tx-region");
    if (!color_.empty()) element.style("background", color_);
    if (borderWidth_ > 0)
        element.style("border", std::to_string(borderWidth_) + "px solid " + borderColor_);
    renderChildren(element);
}

}  // namespace web
