#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace web {

// A small builder for one HTML element and its children. Attribute values
// and text are escaped on the way in; only markup() takes trusted markup.
class HtmlElement {
  public:
    explicit HtmlElement(std::string tag);

    const std::string& tag() const { return tag_; }

    // Sets (or replaces) an attribute; the value is escaped.
    HtmlElement& attr(std::string_view name, std::string_view value);
    // A boolean attribute such as disabled or hidden.
    HtmlElement& flag(std::string_view name);
    // Adds one declaration to the style attribute.
    HtmlElement& style(std::string_view property, std::string_view value);
    HtmlElement& stylePx(std::string_view property, int pixels);
    HtmlElement& addClass(std::string_view name);

    HtmlElement& text(std::string_view text);
    HtmlElement& textWithBreaks(std::string_view text);
    // Trusted markup, written as it stands.
    HtmlElement& markup(std::string_view markup);

    // Appends a child element and returns it for filling.
    HtmlElement& add(std::string tag);

    void writeTo(std::string& out) const;
    std::string str() const;

  private:
    struct Attribute {
        std::string name;
        std::string value;
        bool isFlag = false;
    };
    // Content is a sequence of finished markup and child elements.
    struct Part {
        std::string markup;
        std::unique_ptr<HtmlElement> child;
    };

    std::string& markupPart();

    std::string tag_;
    std::vector<Attribute> attributes_;
    std::string style_;
    std::string classes_;
    std::vector<Part> content_;
};

}  // namespace web
