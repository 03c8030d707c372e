#pragma once

#include <string>
#include <string_view>

#include "web/page/control.h"
#include "web/page/html_element.h"

namespace web {

// The attributes every entry control shares: its name in the posted form
// and its enabled and read-only state.
inline void markInput(HtmlElement& element, const Control& control, bool readOnly) {
    element.attr("name", control.name());
    element.addClass("tx-input");
    if (!control.effectivelyEnabled()) element.flag("disabled");
    if (readOnly) element.flag("readonly");
}

// A posted one-line value without line breaks.
inline std::string singleLine(std::string_view value) {
    std::string line;
    line.reserve(value.size());
    for (char c : value)
        if (c != '\r' && c != '\n') line += c;
    return line;
}

}  // namespace web
