#pragma once

#include <string>

#include "web/controls/data_control.h"

namespace web {

// A multi-line text bound to a field.
class DataMemo : public DataControl {
  public:
    DataMemo(Container& parent, std::string name);

    void setScrollBars(bool vertical, bool horizontal);

  protected:
    std::string elementTag() const override { return readOnly() ? "div" : "textarea"; }
    void fill(HtmlElement& element) override;
    void applyPostedValue(std::string_view value) override;

  private:
    bool verticalScrollBar_ = false;
    bool horizontalScrollBar_ = false;
};

}  // namespace web
