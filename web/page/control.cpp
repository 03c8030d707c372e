/*
 * Holds a control's own state and draws its common part. render writes the id, the absolute
 * position from the container's Box, the narrow-screen style and the hint, then lets the subclass
 * fill the element.
 */
#include "web/page/control.h"

#include "web/page/container.h"
#include "web/page/form.h"
#include "web/page/html_element.h"
#include "web/page/session.h"

namespace web {

Control::Control(Container& parent, std::string name) : parent_(parent), name_(std::move(name)) {}

Control::~Control() = default;

Form& Control::form() const {
    return parent_.form();
}

void Control::setBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

bool Control::effectivelyEnabled() const {
    // Only the direct container is asked.
    return enabled_ && parent_.enablesChildren();
}

void Control::render(HtmlElement& element, const Box& box) {
    // This is set before fill, so a control whose fill throws still counts as drawn.
    rendered_ = true;
    element.attr("id", name_);
    element.style("position", "absolute");
    // Sides the container left unset are not written. A top-aligned control gets no width and
    // stretches between left 0 and right 0.
    auto put = [&element](const char* property, const std::optional<int>& value) {
        if (value) element.stylePx(property, *value);
    };
    put("left", box.left);
    put("top", box.top);
    put("right", box.right);
    put("bottom", box.bottom);
    if (writesSize()) {
        put("width", box.width);
        put("height", box.height);
    }
    // The default of zero writes no order.
    if (narrowOrder_ != 0) element.style("order", std::to_string(narrowOrder_));
    if (narrowHeight_ > 0) element.stylePx("--tx-narrow-height", narrowHeight_);
    if (narrowOnly_) element.addClass("tx-narrow-only");
    if (narrowFolded_) element.addClass("tx-fold");
    if (!hint_.empty()) element.attr("title", hint_);
    try {
        fill(element);
    } catch (const std::exception& error) {
        // A control that cannot draw itself (a failing data source) is
        // reported and left empty; the rest of the page is still sent.
        form().session().reportError(error);
    }
}

}  // namespace web
