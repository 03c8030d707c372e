#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace web {

class Control;
class Form;
class HtmlElement;

// Something that holds controls: a page or a region. Creating a control in
// a container hands it to the page, which owns all its controls.
//   btnFilter = IWRegion1->add<Button>("btnFilter");
class Container {
  public:
    virtual ~Container() = default;

    template <class C, class... Args>
    C* add(std::string name, Args&&... args) {
        auto control = std::make_unique<C>(*this, std::move(name), std::forward<Args>(args)...);
        C* raw = control.get();
        adopt(std::move(control));
        return raw;
    }

    Form& form() const { return form_; }
    const std::vector<Control*>& children() const { return children_; }

    // Width of the container in the page's design; right-anchored controls
    // keep their distance to this edge.
    virtual int designWidth() const = 0;

  protected:
    explicit Container(Form& form) : form_(form) {}

    // Draws the visible children into element in their order; aligned ones
    // take their edge in the order top, bottom, left, right, then the one
    // filling the rest. Returns the height the aligned children need at
    // least (top and bottom bands plus a fill control's own height).
    int renderChildren(HtmlElement& element);

    // Whether the container lets its controls take input.
    virtual bool enablesChildren() const { return true; }

  private:
    friend class Control;
    void adopt(std::unique_ptr<Control> control);

    Form& form_;
    std::vector<Control*> children_;
};

}  // namespace web
