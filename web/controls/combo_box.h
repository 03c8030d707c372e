#pragma once

#include <string>
#include <vector>

#include "web/page/control.h"
#include "web/page/event.h"

namespace web {

// A drop-down list. Picking another item posts the page at once and runs
// the change handler.
class ComboBox : public Control {
  public:
    ComboBox(Container& parent, std::string name);

    void setItems(std::vector<std::string> items);
    const std::vector<std::string>& items() const { return items_; }
    // -1 when no item is selected.
    void setItemIndex(int index);
    int itemIndex() const { return itemIndex_; }
    // Text of the selected item; empty when none is selected.
    std::string text() const;

    template <class T>
    void onChange(T* page, void (T::*handler)()) {
        change_.connect(page, handler);
    }

  protected:
    std::string elementTag() const override { return "select"; }
    void fill(HtmlElement& element) override;
    void applyPostedValue(std::string_view value) override;
    bool fireEvent(std::string_view argument) override;

  private:
    std::vector<std::string> items_;
    int itemIndex_ = -1;
    Event<> change_;
};

}  // namespace web
