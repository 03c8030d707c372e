/*
 * Draws a label's caption as text and, when a focus control is set, ties it to that control's name
 * through for.
 */
#include "web/controls/label.h"

#include "web/page/html_element.h"

namespace web {

Label::Label(Container& parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), caption_(std::move(caption)) {}

void Label::fill(HtmlElement& element) {
    element.addClass("tx-label");
    if (focusControl_) element.attr("for", focusControl_->name());
    element.text(caption_);
}

}  // namespace web
