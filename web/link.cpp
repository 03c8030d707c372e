/*
 * Renders a Link as an anchor with class tx-link. When enabled, it gets href "#" and click markup
 * naming the control; when disabled, it is marked aria-disabled and tx-off. Fired events go to the
 * click handlers.
 */
#include "web/link.h"

#include "web/event_markup.h"

namespace web {

Link::Link(Container& parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), caption_(std::move(caption)) {}

void Link::fill(HtmlElement& element) {
    element.addClass("tx-link");
    if (effectivelyEnabled()) {
        element.attr("href", "#");
        markClickEvent(element, name());
    } else {
        element.attr("aria-disabled", "true");
        element.addClass("tx-off");
    }
    element.text(caption_);
}

bool Link::fireEvent(std::string_view argument) {
    return fireSimpleEvent(click_, argument);
}

}  // namespace web
