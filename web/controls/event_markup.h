#pragma once

#include <string_view>

#include "web/page/html_element.h"

namespace web {

// Marks an element whose click posts the page with the event of control
// (and an argument, such as a grid row's value).
inline void markClickEvent(HtmlElement& element, std::string_view control,
                           std::string_view argument = {}) {
    element.attr("data-ev", control);
    if (!argument.empty()) element.attr("data-arg", argument);
}

}  // namespace web
