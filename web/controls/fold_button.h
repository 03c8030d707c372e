#pragma once

#include <string>

#include "web/page/control.h"

namespace web {

// A button that narrow screens show and wider ones do not: it opens and
// closes the fold, the controls after it in its container that are marked
// narrowFolded. The browser opens and closes it without a post; a page
// starts with the fold closed unless the answer asks for it open.
class FoldButton : public Control {
  public:
    FoldButton(Container& parent, std::string name, std::string caption);

    // The next answer shows the fold open (the answers after it closed).
    void openInNextAnswer() { openNext_ = true; }

  protected:
    std::string elementTag() const override { return "button"; }
    void fill(HtmlElement& element) override;
    bool writesSize() const override { return false; }

  private:
    std::string caption_;
    bool openNext_ = false;
};

}  // namespace web
