/*
 * Draws a DataEdit as plain text when read-only and as an input otherwise. It writes posted text
 * back through writeField.
 */
#include "web/controls/data_edit.h"

#include "web/controls/input_markup.h"
#include "web/page/html_element.h"

namespace web {

DataEdit::DataEdit(Container& parent, std::string name) : DataControl(parent, std::move(name)) {}

void DataEdit::fill(HtmlElement& element) {
    if (readOnly()) {
        element.addClass("tx-text");
        element.text(fieldText());
        return;
    }
    markInput(element, *this, false);
    if (password_) {
        element.attr("type", "password");
        element.attr("autocomplete", "new-password");
    } else {
        element.attr("type", "text");
        element.attr("value", fieldText());
    }
    // data-async is marked only when an async handler is connected, so fireAsyncChange has
    // something to run.
    if (asyncChange_.connected()) element.attr("data-async", "1");
}

void DataEdit::applyPostedValue(std::string_view value) {
    // An empty post to a password entry keeps the field. Other text is reduced by singleLine
    // before writeField, which still ignores it when read-only.
    if (password_ && value.empty()) return;
    writeField(singleLine(value));
}

bool DataEdit::fireAsyncChange() {
    // Returns false when nothing is connected, so the caller knows no handler ran.
    if (!asyncChange_.connected()) return false;
    asyncChange_();
    return true;
}

}  // namespace web
