#pragma once

#include <string>

#include "web/control.h"
#include "web/event.h"

namespace web {

// An underlined text link; a click posts the page and runs its handler.
class Link : public Control {
public:
    Link(Container& parent, std::string name, std::string caption = {});

    void setCaption(std::string caption) { caption_ = std::move(caption); }
    const std::string& caption() const { return caption_; }

    template <class T>
    void onClick(T* page, void (T::*handler)()) { click_.connect(page, handler); }

protected:
    std::string elementTag() const override { return "a"; }
    void fill(HtmlElement& element) override;
    bool fireEvent(std::string_view argument) override;

private:
    std::string caption_;
    Event<> click_;
};

}  // namespace web
