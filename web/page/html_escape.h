#pragma once

#include <string>
#include <string_view>

// The one place where text becomes markup. Every text a control writes into
// a page goes through one of these rule sets; plain text is the default.
namespace web::html {

enum class Rule {
    Text,            // element content: & < > are escaped
    Attribute,       // attribute values (always double-quoted): & < > " ' are escaped
    TextWithBreaks,  // element content whose line breaks become <br>
};

// Appends the escaped form of text to out. NUL characters become U+FFFD so
// that no browser parses them in a surprising way.
void escapeInto(std::string& out, std::string_view text, Rule rule = Rule::Text);

std::string escape(std::string_view text, Rule rule = Rule::Text);

}  // namespace web::html
