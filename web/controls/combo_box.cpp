/*
 * Keeps a ComboBox's items and its selection, which is always -1 or a valid position. It draws the
 * items as options whose values are their positions and reads a posted position back.
 */
#include "web/controls/combo_box.h"

#include <charconv>

#include "web/controls/input_markup.h"
#include "web/page/html_element.h"

namespace web {

ComboBox::ComboBox(Container& parent, std::string name) : Control(parent, std::move(name)) {}

void ComboBox::setItems(std::vector<std::string> items) {
    items_ = std::move(items);
    // A shorter list drops a selection past its end. A selection still in range stays, even if
    // another item now sits there.
    if (itemIndex_ >= static_cast<int>(items_.size())) itemIndex_ = -1;
}

void ComboBox::setItemIndex(int index) {
    // Out-of-range numbers become -1 and are not clamped: 5 with three items, or -2, both clear
    // the selection.
    itemIndex_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
}

std::string ComboBox::text() const {
    return itemIndex_ >= 0 ? items_[itemIndex_] : std::string();
}

void ComboBox::fill(HtmlElement& element) {
    markInput(element, *this, false);
    // The data-post marker is written only when a change handler is connected.
    if (change_.connected()) element.attr("data-post", "change");
    for (std::size_t i = 0; i < items_.size(); ++i) {
        HtmlElement& option = element.add("option");
        option.attr("value", std::to_string(i));
        if (static_cast<int>(i) == itemIndex_) option.flag("selected");
        option.text(items_[i]);
    }
}

void ComboBox::applyPostedValue(std::string_view value) {
    // The browser sends the item's number; anything else keeps the selection.
    int index = -1;
    // The whole value must be a number in range: "1x", "" or "7" with three items all leave the
    // selection unchanged.
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), index);
    if (error == std::errc() && end == value.data() + value.size() && index >= 0 &&
        index < static_cast<int>(items_.size()))
        itemIndex_ = index;
}

bool ComboBox::fireEvent(std::string_view argument) {
    return fireSimpleEvent(change_, argument);
}

}  // namespace web
