#include "web/controls/link.h"

#include "web/controls/event_markup.h"

namespace web {

Link::Link(Container& parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), caption_(std::move(caption)) {}

void Link::fill(HtmlElement& element) {
    element.addClass("tx-link");
    bool enabled = effectivelyEnabled();
    if (enabled && !address_.empty()) {
        // A new tab that cannot reach back into this page, and no referrer
        // that would tell the other site the session's address.
        element.attr("href", address_);
        element.attr("target", "_blank");
        element.attr("rel", "noopener noreferrer");
    } else if (enabled && click_.connected()) {
        element.attr("href", "#");
        markClickEvent(element, name());
    } else if (enabled) {
        element.style("cursor", "auto");
    } else {
        element.attr("aria-disabled", "true");
        element.addClass("tx-off");
    }
    element.text(caption_);
}

bool Link::fireEvent(std::string_view argument) {
    if (!address_.empty()) return false;
    return fireSimpleEvent(click_, argument);
}

}  // namespace web
