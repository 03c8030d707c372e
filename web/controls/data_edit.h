#pragma once

#include <string>

#include "web/controls/data_control.h"
#include "web/page/event.h"

namespace web {

// A one-line entry bound to a field.
class DataEdit : public DataControl {
  public:
    DataEdit(Container& parent, std::string name);

    // Masked input. The field's value is never written into the page, so an
    // entry left empty keeps the field as it is.
    void setPassword(bool password) { password_ = password; }

    template <class T>
    void onAsyncChange(T* page, void (T::*handler)()) {
        asyncChange_.connect(page, handler);
    }

  protected:
    std::string elementTag() const override { return readOnly() ? "div" : "input"; }
    void fill(HtmlElement& element) override;
    void applyPostedValue(std::string_view value) override;
    bool fireAsyncChange() override;

  private:
    bool password_ = false;
    Event<> asyncChange_;
};

}  // namespace web
