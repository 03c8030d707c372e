#include "web/controls/memo.h"

#include "web/controls/input_markup.h"
#include "web/page/html_element.h"

namespace web {

Memo::Memo(Container& parent, std::string name) : Control(parent, std::move(name)) {}

void Memo::setScrollBars(bool vertical, bool horizontal) {
    verticalScrollBar_ = vertical;
    horizontalScrollBar_ = horizontal;
}

void Memo::fill(HtmlElement& element) {
    markInput(element, *this, readOnly_);
    fillTextArea(element, text_, verticalScrollBar_, horizontalScrollBar_);
}

void Memo::applyPostedValue(std::string_view value) {
    if (!readOnly_) text_ = std::string(value);
}

void fillTextArea(HtmlElement& element, std::string_view text, bool vertical, bool horizontal) {
    element.style("overflow-y", vertical ? "scroll" : "hidden");
    element.style("overflow-x", horizontal ? "scroll" : "hidden");
    element.attr("wrap", horizontal ? "off" : "soft");
    element.text("\n");
    element.text(text);
}

}  // namespace web
