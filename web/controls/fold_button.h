#pragma once

#include <string>

#include "web/page/control.h"

namespace web {

// A button that narrow screens show and wider ones do not: it opens and
// closes the fold, the controls after it in its container that are marked
// narrowFolded. The browser opens and closes it without a post; every page
// it draws starts with the fold closed.
class FoldButton : public Control {
  public:
    FoldButton(Container& parent, std::string name, std::string caption);

  protected:
    std::string elementTag() const override { return "button"; }
    void fill(HtmlElement& element) override;
    bool writesSize() const override { return false; }

  private:
    std::string caption_;
};

}  // namespace web
