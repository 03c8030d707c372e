#pragma once

#include <string>

#include "web/page/container.h"
#include "web/page/control.h"

namespace web {

// A rectangular area that holds controls, usually aligned to an edge of its
// container or filling what the others leave.
class Region : public Control, public Container {
  public:
    Region(Container& parent, std::string name);

    // A CSS colour or background; empty for none.
    void setColor(std::string color) { color_ = std::move(color); }
    const std::string& color() const { return color_; }
    // A solid border; width 0 for none.
    void setBorder(int width, std::string color);

    int designWidth() const override;

  protected:
    std::string elementTag() const override { return "div"; }
    void fill(HtmlElement& element) override;
    bool enablesChildren() const override { return effectivelyEnabled(); }

  private:
    std::string color_;
    int borderWidth_ = 0;
    std::string borderColor_;
};

}  // namespace web
