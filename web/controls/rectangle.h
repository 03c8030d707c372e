/*
 * Declares a frame control that groups others and has a one-pixel black border by default.
 */
#pragma once

#include <string>

#include "web/page/control.h"

namespace web {

// A frame drawn around other controls.
class Rectangle : public Control {
  public:
    Rectangle(Container& parent, std::string name);

    void setBorder(int width, std::string color);
    void setColor(std::string color) { color_ = std::move(color); }

  protected:
    std::string elementTag() const override { return "div"; }
    void fill(HtmlElement& element) override;

  private:
    // Passing width 0 to setBorder removes the frame line, and an empty color_ leaves no
    // background.
    int borderWidth_ = 1;
    std::string borderColor_ = "black";
    std::string color_;
};

}  // namespace web
