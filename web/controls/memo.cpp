/*
 * Draws a multi-line text entry as a textarea; its helpers for scroll bars and content are shared
 * with the field-bound memo.
 */
#include "web/controls/memo.h"

#include "web/controls/input_markup.h"
#include "web/page/html_element.h"

namespace web {

Memo::Memo(Container& parent, std::string name) : Control(parent, std::move(name)) {}

void Memo::fill(HtmlElement& element) {
    markInput(element, *this, readOnly_);
    fillTextArea(element, text_, scrollBars_);
}

void Memo::applyPostedValue(std::string_view value) {
    // Posted text is kept whole, line breaks included, and a read-only memo ignores it.
    if (!readOnly_) text_ = std::string(value);
}

void styleScrollBars(HtmlElement& element, ScrollBars bars) {
    element.style("overflow-y", bars.vertical ? "scroll" : "hidden");
    element.style("overflow-x", bars.horizontal ? "scroll" : "hidden");
}

void fillTextArea(HtmlElement& element, std::string_view text, ScrollBars bars) {
    styleScrollBars(element, bars);
    // With a horizontal bar, wrapping is turned off so that long lines scroll instead.
    element.attr("wrap", bars.horizontal ? "off" : "soft");
    element.text("\n");
    element.text(text);
}

}  // namespace web
