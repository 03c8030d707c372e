#pragma once

#include <string>

#include "web/page/control.h"
#include "web/page/event.h"

namespace web {

// An underlined text link; a click posts the page and runs its handler.
// With an address it is a plain link that the browser opens in a new tab,
// and the page is not posted. Without either it is drawn as text only.
class Link : public Control {
  public:
    Link(Container& parent, std::string name, std::string caption = {});

    void setCaption(std::string caption) { caption_ = std::move(caption); }
    const std::string& caption() const { return caption_; }
    // An http or https address to open in the visitor's browser; empty for
    // none. The caller decides which addresses are safe to offer.
    void setAddress(std::string address) { address_ = std::move(address); }
    const std::string& address() const { return address_; }

    template <class T>
    void onClick(T* page, void (T::*handler)()) {
        click_.connect(page, handler);
    }

  protected:
    std::string elementTag() const override { return "a"; }
    void fill(HtmlElement& element) override;
    bool fireEvent(std::string_view argument) override;

  private:
    std::string caption_;
    std::string address_;
    Event<> click_;
};

}  // namespace web
