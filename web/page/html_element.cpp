/*
 * Builds an HTML tree in memory and writes it out. The setters collect attributes, style
 * declarations and classes. Content is a list of parts, each either escaped markup or an owned
 * child element. writeTo serialises the tree recursively and escapes attribute values as it writes
 * them.
 */
#include "web/page/html_element.h"

#include <algorithm>
#include <array>

#include "web/page/html_escape.h"

namespace web {
namespace {

bool isVoidElement(std::string_view tag) {
    static constexpr std::array<std::string_view, 6> voids{"br",    "col",  "img",
                                                           "input", "meta", "link"};
    return std::find(voids.begin(), voids.end(), tag) != voids.end();
}

}  // namespace

HtmlElement::HtmlElement(std::string tag) : tag_(std::move(tag)) {}

HtmlElement& HtmlElement::attr(std::string_view name, std::string_view value) {
    for (auto& a : attributes_) {
        if (a.name == name) {
            // An existing attribute, even a flag, is replaced in place and keeps its position.
            a.value = std::string(value);
            a.isFlag = false;
            return *this;
        }
    }
    attributes_.push_back({std::string(name), std::string(value), false});
    return *this;
}

HtmlElement& HtmlElement::flag(std::string_view name) {
    // A name already set, as a flag or with a value, is left as it is.
    for (auto& a : attributes_)
        if (a.name == name) return *this;
    attributes_.push_back({std::string(name), {}, true});
    return *this;
}

HtmlElement& HtmlElement::style(std::string_view property, std::string_view value) {
    // Declarations are only appended, never merged. Setting a property twice writes both, and the
    // browser applies the later one.
    style_ += property;
    style_ += ':';
    style_ += value;
    style_ += ';';
    return *this;
}

HtmlElement& HtmlElement::stylePx(std::string_view property, int pixels) {
    return style(property, std::to_string(pixels) + "px");
}

HtmlElement& HtmlElement::addClass(std::string_view name) {
    // The same class added twice appears twice.
    if (!classes_.empty()) classes_ += ' ';
    classes_ += name;
    return *this;
}

// Markup after markup goes into the same part: the same output with fewer
// parts to allocate (a grid's cells are mostly one text each).
std::string& HtmlElement::markupPart() {
    // A new markup part starts only when the content is empty or ends with a child. Text, text,
    // child therefore makes two parts.
    if (content_.empty() || content_.back().child) {
        if (content_.empty()) content_.reserve(4);
        content_.emplace_back();
    }
    return content_.back().markup;
}

HtmlElement& HtmlElement::text(std::string_view text) {
    html::escapeInto(markupPart(), text, html::Rule::Text);
    return *this;
}

HtmlElement& HtmlElement::textWithBreaks(std::string_view text) {
    html::escapeInto(markupPart(), text, html::Rule::TextWithBreaks);
    return *this;
}

HtmlElement& HtmlElement::markup(std::string_view markup) {
    markupPart() += markup;
    return *this;
}

HtmlElement& HtmlElement::add(std::string tag) {
    if (content_.empty()) content_.reserve(4);
    // The child lives on the heap, so the returned reference stays valid when later parts make
    // content_ reallocate.
    content_.push_back({{}, std::make_unique<HtmlElement>(std::move(tag))});
    return *content_.back().child;
}

void HtmlElement::writeTo(std::string& out) const {
    out += '<';
    out += tag_;
    auto writeAttribute = [&out](std::string_view name, std::string_view value) {
        out += ' ';
        out += name;
        out += "=\"";
        html::escapeInto(out, value, html::Rule::Attribute);
        out += '"';
    };
    // Output order is class, then the other attributes in the order they were first set, then
    // style. Flags are written without a value.
    if (!classes_.empty()) writeAttribute("class", classes_);
    for (const auto& a : attributes_) {
        if (a.isFlag) {
            out += ' ';
            out += a.name;
        } else {
            writeAttribute(a.name, a.value);
        }
    }
    if (!style_.empty()) writeAttribute("style", style_);
    out += '>';
    // A void element gets no closing tag, and any content it was given is not written.
    if (isVoidElement(tag_)) return;
    for (const auto& part : content_) {
        if (part.child)
            part.child->writeTo(out);
        else
            out += part.markup;
    }
    out += "</";
    out += tag_;
    out += '>';
}

std::string HtmlElement::str() const {
    std::string out;
    writeTo(out);
    return out;
}

}  // namespace web
