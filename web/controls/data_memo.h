/*
 * Declares a field-bound multi-line text whose element is a textarea while editable and a div
 * while read-only.
 */
#pragma once

#include <string>

#include "web/controls/data_control.h"
#include "web/controls/memo.h"

namespace web {

// A multi-line text bound to a field.
class DataMemo : public DataControl {
  public:
    DataMemo(Container& parent, std::string name);

    void setScrollBars(bool vertical, bool horizontal) { scrollBars_ = {vertical, horizontal}; }

  protected:
    // This must agree with fill, which takes the same read-only branch.
    std::string elementTag() const override { return readOnly() ? "div" : "textarea"; }
    void fill(HtmlElement& element) override;
    void applyPostedValue(std::string_view value) override;

  private:
    ScrollBars scrollBars_;
};

}  // namespace web
