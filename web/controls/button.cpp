/*
 * Draws a Button as a type=button element in its own colour and hands posted clicks to its click
 * event.
 */
#include "web/controls/button.h"

#include "web/controls/colors.h"
#include "web/controls/event_markup.h"

namespace web {

Button::Button(Container& parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), caption_(std::move(caption)), color_(color::ButtonFace) {}

void Button::fill(HtmlElement& element) {
    element.attr("type", "button");
    element.addClass("tx-button");
    element.style("background", color_);
    // Only an enabled button gets the click markup. A disabled one is drawn disabled and carries
    // no event name.
    if (effectivelyEnabled())
        markClickEvent(element, name());
    else
        element.flag("disabled");
    element.text(caption_);
}

bool Button::fireEvent(std::string_view argument) {
    return fireSimpleEvent(click_, argument);
}

}  // namespace web
