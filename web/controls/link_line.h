#pragma once

#include <string>
#include <vector>

#include "web/page/control.h"

namespace web {

// A line of text with plain links to addresses of this site, opened in the
// same tab: "Meinten Sie: a, b?", lead, links and end. It is a polite live
// region, and the page script hands its text to screen readers once the
// page has loaded, so that they announce it after the click that brought
// it. Nothing is drawn while it holds no links.
class LinkLine : public Control {
  public:
    struct Target {
        std::string caption;
        std::string address;  // a path of this site ("/…")
    };

    LinkLine(Container& parent, std::string name);

    void setText(std::string lead, std::vector<Target> links, std::string end);
    const std::vector<Target>& links() const { return links_; }

  protected:
    std::string elementTag() const override { return "p"; }
    void fill(HtmlElement& element) override;

  private:
    std::string lead_;
    std::vector<Target> links_;
    std::string end_;
};

}  // namespace web
