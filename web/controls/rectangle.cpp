#include "web/controls/rectangle.h"

#include "web/page/html_element.h"

namespace web {

Rectangle::Rectangle(Container& parent, std::string name) : Control(parent, std::move(name)) {}

void Rectangle::setBorder(int width, std::string color) {
    borderWidth_ = width;
    borderColor_ = std::move(color);
}

void Rectangle::fill(HtmlElement& element) {
    // A frame only groups what the placed layout shows within it.
    element.addClass("tx-frame");
    if (borderWidth_ > 0)
        element.style("border", std::to_string(borderWidth_) + "px solid " + borderColor_);
    if (!color_.empty()) element.style("background", color_);
}

}  // namespace web
