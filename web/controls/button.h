#pragma once

#include <string>

#include "web/page/control.h"
#include "web/page/event.h"

namespace web {

// A push button; a click posts the page and runs its click handler.
class Button : public Control {
  public:
    Button(Container& parent, std::string name, std::string caption = {});

    void setCaption(std::string caption) { caption_ = std::move(caption); }
    const std::string& caption() const { return caption_; }
    // A CSS colour or background; the platform's button face by default.
    void setColor(std::string color) { color_ = std::move(color); }

    template <class T>
    void onClick(T* page, void (T::*handler)()) {
        click_.connect(page, handler);
    }

  protected:
    std::string elementTag() const override { return "button"; }
    void fill(HtmlElement& element) override;
    bool fireEvent(std::string_view argument) override;

  private:
    std::string caption_;
    std::string color_;
    Event<> click_;
};

}  // namespace web
