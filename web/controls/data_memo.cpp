/*
 * Draws a field's text either as an editable text area or, when read-only, as a div that keeps its
 * line breaks, and writes posted text back into the field.
 */
#include "web/controls/data_memo.h"

#include "web/controls/input_markup.h"
#include "web/page/html_element.h"

namespace web {

DataMemo::DataMemo(Container& parent, std::string name) : DataControl(parent, std::move(name)) {}

void DataMemo::fill(HtmlElement& element) {
    // This branch matches elementTag: the editable case is a textarea, so it is marked as an input
    // that is never read-only.
    if (!readOnly()) {
        markInput(element, *this, false);
        fillTextArea(element, fieldText(), scrollBars_);
        return;
    }
    element.addClass("tx-text");
    element.addClass("tx-multiline");
    styleScrollBars(element, scrollBars_);
    element.textWithBreaks(fieldText());
}

void DataMemo::applyPostedValue(std::string_view value) {
    writeField(std::string(value));
}

}  // namespace web
