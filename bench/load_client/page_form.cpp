/*
 * Pulls what a browser would send out of a page's HTML with a small start-tag scanner rather than
 * a full parser. readTag turns one start tag into a name and unescaped attributes. forEachTag
 * walks the tags of a range, jumping past each tag it has read so that a '<' inside a quoted value
 * is not taken for a new tag. formFields, clickArguments and queuedMessages build on that walk,
 * and setField and urlEncoded turn the collected fields into the body a click posts.
 */
#include "bench/load_client/page_form.h"

#include <algorithm>
#include <optional>

namespace bench {

const FormFields kNoChanges;

namespace {

// One start tag: its name and its attributes (values unescaped; a flag
// attribute has an empty value).
struct Tag {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    // Index of the character after '>', clamped to the html size when the '>' is missing.
    std::size_t end = 0;  // just behind '>'

    // The first attribute of that name wins. Returns null when the attribute is absent, and a
    // pointer to an empty string for a flag attribute such as disabled.
    const std::string* attribute(std::string_view key) const {
        for (const auto& [name, value] : attributes)
            if (name == key) return &value;
        return nullptr;
    }
    bool has(std::string_view key) const { return attribute(key) != nullptr; }
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Reads the start tag at html[at] == '<'.
Tag readTag(std::string_view html, std::size_t at) {
    // Example: <input name="q" disabled> gives the name input and the attributes (name, q) and
    // (disabled, empty). Case is kept as written, so INPUT would not match "input".
    Tag tag;
    std::size_t i = at + 1;
    while (i < html.size() && !isSpace(html[i]) && html[i] != '>' && html[i] != '/')
        tag.name += html[i++];
    while (i < html.size() && html[i] != '>') {
        // Blanks and '/' between attributes are skipped, which also drops the '/' of a
        // self-closing tag.
        if (isSpace(html[i]) || html[i] == '/') {
            ++i;
            continue;
        }
        std::string key;
        while (i < html.size() && !isSpace(html[i]) && html[i] != '=' && html[i] != '>')
            key += html[i++];
        std::string value;
        if (i < html.size() && html[i] == '=') {
            ++i;
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                char quote = html[i++];
                // An unclosed quote takes the rest of html as the value.
                std::size_t close = html.find(quote, i);
                if (close == std::string_view::npos) close = html.size();
                value = unescapeHtml(html.substr(i, close - i));
                i = std::min(html.size(), close + 1);
            } else {
                while (i < html.size() && !isSpace(html[i]) && html[i] != '>') value += html[i++];
            }
        }
        tag.attributes.emplace_back(std::move(key), std::move(value));
    }
    tag.end = std::min(html.size(), i + 1);
    return tag;
}

// Calls visit for every start tag in html[from, to).
template <typename Visit>
void forEachTag(std::string_view html, Visit visit, std::size_t from = 0,
                std::size_t to = std::string_view::npos) {
    // to bounds where a tag may start; a tag that starts before to is still read up to its '>'.
    to = std::min(to, html.size());
    // Setting at to tag.end - 1 makes the next find start at tag.end, right behind the tag just
    // read.
    for (std::size_t at = html.find('<', from); at < to; at = html.find('<', at + 1)) {
        // End tags and <!...> (comments, doctype) are skipped without being read.
        if (at + 1 >= html.size() || html[at + 1] == '/' || html[at + 1] == '!') continue;
        Tag tag = readTag(html, at);
        // visit returns false to stop the walk.
        if (!visit(tag)) return;
        at = tag.end - 1;
    }
}

}  // namespace

std::string unescapeHtml(std::string_view text) {
    // Only these five references are resolved; others, such as &nbsp; or numeric ones other than
    // &#39;, pass through unchanged.
    static constexpr std::pair<std::string_view, char> kReferences[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& [reference, character] : kReferences) {
                // The loop's ++i adds the last step, so i moves by size - 1: in a&amp;b, the '&'
                // at 1 moves i to 5, then ++i lands on b. It is one pass, so &amp;lt; becomes
                // &lt;, not <.
                if (text.substr(i, reference.size()) == reference) {
                    out += character;
                    i += reference.size() - 1;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[i];
    }
    return out;
}

FormFields formFields(std::string_view html) {
    FormFields fields;
    std::optional<std::string> select;  // name of the drop-down list being read
    std::optional<std::string> firstOption;
    bool selectedSeen = false;
    forEachTag(html, [&](const Tag& tag) {
        const std::string* name = tag.attribute("name");
        // A missing type counts as text. Checkboxes, radios, buttons and other types are left out,
        // as are disabled controls and controls without a name.
        if (tag.name == "input" && name && !tag.has("disabled")) {
            const std::string* type = tag.attribute("type");
            std::string kind = type ? *type : "text";
            if (kind == "hidden" || kind == "text" || kind == "password") {
                const std::string* value = tag.attribute("value");
                fields.emplace_back(*name, value ? *value : std::string());
            }
        } else if (tag.name == "textarea" && name && !tag.has("disabled")) {
            // Without a closing tag the text runs to the end of html, since npos makes substr take
            // the rest.
            std::size_t close = html.find("</textarea>", tag.end);
            std::string_view text = html.substr(tag.end, close - tag.end);
            // As in a browser, a line break right after the start tag is no content.
            if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
            fields.emplace_back(*name, unescapeHtml(text));
        } else if (tag.name == "select" && name && !tag.has("disabled")) {
            select = *name;
            firstOption.reset();
            selectedSeen = false;
            // Options are read only between the start tag and </select>, or up to the end of html
            // without it. The outer walk still visits these option tags later but ignores them.
            std::size_t close = html.find("</select>", tag.end);
            forEachTag(
                html,
                [&](const Tag& option) {
                    if (option.name != "option") return true;
                    const std::string* value = option.attribute("value");
                    std::string v = value ? *value : std::string();
                    if (!firstOption) firstOption = v;
                    // The first option marked selected is posted; later selected ones are ignored.
                    if (option.has("selected") && !selectedSeen) {
                        fields.emplace_back(*select, v);
                        selectedSeen = true;
                    }
                    return true;
                },
                tag.end, close);
            // With none selected the first option is posted, as a browser does; a list without
            // options posts nothing.
            if (!selectedSeen && firstOption) fields.emplace_back(*select, *firstOption);
        }
        return true;
    });
    return fields;
}

FormFields fieldsOf(std::string name, std::string value) {
    FormFields fields;
    fields.emplace_back(std::move(name), std::move(value));
    return fields;
}

FormFields fieldsOf(std::string name, std::string value, std::string name2, std::string value2) {
    FormFields fields = fieldsOf(std::move(name), std::move(value));
    fields.emplace_back(std::move(name2), std::move(value2));
    return fields;
}

// Only the first field of that name is replaced; later fields of the same name keep their values.
void setField(FormFields& fields, std::string_view name, std::string value) {
    auto field = std::find_if(fields.begin(), fields.end(),
                              [name](const auto& f) { return f.first == name; });
    if (field == fields.end())
        fields.emplace_back(std::string(name), std::move(value));
    else
        field->second = std::move(value);
}

// Encodes byte by byte: letters, digits and - _ . * stay as they are, a space becomes +, and
// anything else becomes %XX in upper-case hex, so each byte of a multi-byte UTF-8 letter is
// escaped on its own. Example: name q with value a b&c gives q=a+b%26c.
std::string urlEncoded(const FormFields& fields) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    auto encode = [&out](std::string_view text) {
        for (unsigned char c : text) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_' || c == '.' || c == '*') {
                out += static_cast<char>(c);
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                // High nibble, then low nibble: '&' (0x26) gives %26.
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
    };
    for (const auto& [name, value] : fields) {
        // Each pair adds at least '=', so this puts a separator before every pair after the first,
        // even one with an empty name.
        if (!out.empty()) out += '&';
        encode(name);
        out += '=';
        encode(value);
    }
    return out;
}

std::vector<std::string> clickArguments(std::string_view html, std::string_view control) {
    std::vector<std::string> arguments;
    forEachTag(html, [&](const Tag& tag) {
        // Any tag counts, not only links, as long as it carries both data-ev and data-arg.
        const std::string* event = tag.attribute("data-ev");
        const std::string* argument = tag.attribute("data-arg");
        if (event && argument && *event == control) arguments.push_back(*argument);
        return true;
    });
    return arguments;
}

std::vector<std::string> queuedMessages(std::string_view html) {
    std::vector<std::string> messages;
    // The scan starts at the queue's id attribute, inside the queue's own tag, so that tag is
    // passed over. Without a tx-lock marker after it, the scan runs to the end of the page.
    std::size_t queue = html.find("id=\"tx-queue\"");
    if (queue == std::string_view::npos) return messages;
    std::size_t end = html.find("id=\"tx-lock\"", queue);
    forEachTag(
        html,
        [&](const Tag& tag) {
            if (tag.name != "div" || !tag.has("data-kind")) return true;
            // The text up to the next </div> is taken as written, markup included, and then
            // unescaped.
            std::size_t close = html.find("</div>", tag.end);
            messages.push_back(unescapeHtml(html.substr(tag.end, close - tag.end)));
            return true;
        },
        queue, end);
    return messages;
}

}  // namespace bench
