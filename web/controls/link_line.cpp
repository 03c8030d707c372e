/*
 * Draws a line of lead text, comma-separated links to this site and end text, and hides the
 * control while it holds no links.
 */
#include "web/controls/link_line.h"

#include "web/page/html_element.h"

namespace web {

LinkLine::LinkLine(Container& parent, std::string name) : Control(parent, std::move(name)) {}

void LinkLine::setText(std::string lead, std::vector<Target> links, std::string end) {
    lead_ = std::move(lead);
    links_ = std::move(links);
    end_ = std::move(end);
    // Visibility follows the links, so an empty list hides the line until a later call brings
    // links again.
    setVisible(!links_.empty());
}

void LinkLine::fill(HtmlElement& element) {
    element.addClass("tx-text");
    element.addClass("tx-multiline");
    element.addClass("tx-link-line");
    element.attr("role", "status");
    element.attr("data-announce", "1");
    element.text(lead_);
    for (std::size_t i = 0; i < links_.size(); ++i) {
        if (i > 0) element.text(", ");
        HtmlElement& link = element.add("a");
        link.addClass("tx-link");
        // Only a path of this site: never another site's address.
        const std::string& address = links_[i].address;
        // An address that begins with two slashes starts with '/' but names another host, so it
        // becomes "/", as does any address without a leading slash.
        link.attr("href", address.starts_with('/') && !address.starts_with("//") ? address : "/");
        link.text(links_[i].caption);
    }
    element.text(end_);
}

}  // namespace web
