#pragma once

#include <string>

#include "web/page/control.h"

namespace web {

// A line of text. With a focus control it is that control's label.
class Label : public Control {
  public:
    Label(Container& parent, std::string name, std::string caption = {});

    void setCaption(std::string caption) { caption_ = std::move(caption); }
    const std::string& caption() const { return caption_; }
    void setFocusControl(const Control* control) { focusControl_ = control; }

  protected:
    std::string elementTag() const override { return focusControl_ ? "label" : "span"; }
    void fill(HtmlElement& element) override;

  private:
    std::string caption_;
    const Control* focusControl_ = nullptr;
};

}  // namespace web
