#pragma once

#include <string>

#include "web/page/control.h"

namespace web {

// A multi-line text entry.
class Memo : public Control {
  public:
    Memo(Container& parent, std::string name);

    // Lines are separated by CR LF, as the browser sends them.
    void setText(std::string text) { text_ = std::move(text); }
    const std::string& text() const { return text_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    void setScrollBars(bool vertical, bool horizontal);

  protected:
    std::string elementTag() const override { return "textarea"; }
    void fill(HtmlElement& element) override;
    void applyPostedValue(std::string_view value) override;

  private:
    std::string text_;
    bool readOnly_ = false;
    bool verticalScrollBar_ = false;
    bool horizontalScrollBar_ = false;
};

// Writes a text area's content: the parser drops a line break right after
// the opening tag, so one is written in front of the text.
void fillTextArea(HtmlElement& element, std::string_view text, bool vertical, bool horizontal);

}  // namespace web
