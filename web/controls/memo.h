#pragma once

#include <string>

#include "web/page/control.h"

namespace web {

// Which scroll bars a multi-line text shows; without one its overflow is
// hidden in that direction.
struct ScrollBars {
    bool vertical = false;
    bool horizontal = false;
};
void styleScrollBars(HtmlElement& element, ScrollBars bars);

// Writes a text area's content: the parser drops a line break right after
// the opening tag, so one is written in front of the text. Without a
// horizontal scroll bar the lines wrap.
void fillTextArea(HtmlElement& element, std::string_view text, ScrollBars bars);

// A multi-line text entry.
class Memo : public Control {
  public:
    Memo(Container& parent, std::string name);

    // Lines are separated by CR LF, as the browser sends them.
    void setText(std::string text) { text_ = std::move(text); }
    const std::string& text() const { return text_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    void setScrollBars(bool vertical, bool horizontal) { scrollBars_ = {vertical, horizontal}; }

  protected:
    std::string elementTag() const override { return "textarea"; }
    void fill(HtmlElement& element) override;
    void applyPostedValue(std::string_view value) override;

  private:
    std::string text_;
    bool readOnly_ = false;
    ScrollBars scrollBars_;
};

}  // namespace web
