#include "web/controls/edit.h"

#include "web/controls/input_markup.h"
#include "web/page/html_element.h"

namespace web {

Edit::Edit(Container& parent, std::string name) : Control(parent, std::move(name)) {}

void Edit::fill(HtmlElement& element) {
    element.attr("type", "text");
    markInput(element, *this, readOnly_);
    element.attr("value", shownText());
    if (asyncChange_.connected()) element.attr("data-async", "1");
    if (defaultButton_) element.attr("data-default", defaultButton_->name());
}

void Edit::applyPostedValue(std::string_view value) {
    if (!readOnly_) text_ = singleLine(value);
}

bool Edit::fireAsyncChange() {
    if (!asyncChange_.connected()) return false;
    asyncChange_();
    return true;
}

void PasswordEdit::fill(HtmlElement& element) {
    Edit::fill(element);
    element.attr("type", "password");
    element.attr("autocomplete", "new-password");
}

}  // namespace web
