/*
 * Draws one-line text entries as input elements and takes posted values, refusing any longer than
 * the character limit; the password variant reuses this drawing but shows an empty value.
 */
#include "web/controls/edit.h"

#include <algorithm>

#include "web/controls/input_markup.h"
#include "web/page/html_element.h"

namespace web {

Edit::Edit(Container& parent, std::string name) : Control(parent, std::move(name)) {}

void Edit::fill(HtmlElement& element) {
    element.attr("type", "text");
    markInput(element, *this, readOnly_);
    element.attr("value", shownText());
    if (maxLength_ > 0) element.attr("maxlength", std::to_string(maxLength_));
    if (asyncChange_.connected()) element.attr("data-async", "1");
    if (defaultButton_) element.attr("data-default", defaultButton_->name());
    if (!suggestions_.empty()) element.attr("data-suggest", suggestions_);
}

void Edit::applyPostedValue(std::string_view value) {
    // A read-only entry ignores posts and leaves lengthRefused unchanged.
    if (readOnly_) return;
    // Characters of UTF-8: every byte but the continuation bytes starts one.
    auto characters =
        static_cast<std::size_t>(std::count_if(value.begin(), value.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    // With limit 3, a posted "abcé" is five bytes but four characters, so it is refused and text_
    // keeps its old value.
    lengthRefused_ = maxLength_ > 0 && characters > maxLength_;
    if (!lengthRefused_) text_ = singleLine(value);
}

bool Edit::fireAsyncChange() {
    // Returns false when no handler is connected, so no handler has run.
    if (!asyncChange_.connected()) return false;
    asyncChange_();
    return true;
}

void PasswordEdit::fill(HtmlElement& element) {
    Edit::fill(element);
    // This is set after the base fill has written type text, and shownText is empty here, so the
    // value written is empty.
    element.attr("type", "password");
    element.attr("autocomplete", "new-password");
}

}  // namespace web
