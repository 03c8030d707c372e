#include "web/controls/data_memo.h"

#include "web/controls/input_markup.h"
#include "web/controls/memo.h"
#include "web/page/html_element.h"

namespace web {

DataMemo::DataMemo(Container& parent, std::string name) : DataControl(parent, std::move(name)) {}

void DataMemo::setScrollBars(bool vertical, bool horizontal) {
    verticalScrollBar_ = vertical;
    horizontalScrollBar_ = horizontal;
}

void DataMemo::fill(HtmlElement& element) {
    if (!readOnly()) {
        markInput(element, *this, false);
        fillTextArea(element, fieldText(), verticalScrollBar_, horizontalScrollBar_);
        return;
    }
    element.addClass("tx-text");
    element.addClass("tx-multiline");
    element.style("overflow-y", verticalScrollBar_ ? "scroll" : "hidden");
    element.style("overflow-x", horizontalScrollBar_ ? "scroll" : "hidden");
    element.textWithBreaks(fieldText());
}

void DataMemo::applyPostedValue(std::string_view value) {
    writeField(std::string(value));
}

}  // namespace web
