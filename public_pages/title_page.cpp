/*
 * Renders the public HTML page of one title, and the page for an unknown title, as whole strings.
 * titlePageHtml writes the head data first: description, canonical link, Open Graph tags, search
 * links and a JSON-LD Book block from bookJson. It then writes a definition list of captions and
 * values built with row. Every value passes through the HTML escaper with the rule for where it
 * stands, or through jsonStringInScript inside the script block.
 */
#include "public_pages/title_page.h"

#include <cstdio>

#include "public_pages/web_address.h"
#include "web/page/html_escape.h"

namespace public_pages {
namespace {

using web::html::Rule;

void text(std::string& out, std::string_view value) {
    web::html::escapeInto(out, value, Rule::Text);
}

void attribute(std::string& out, std::string_view value) {
    web::html::escapeInto(out, value, Rule::Attribute);
}

// A joined value of the statement ("Last, First", "Name,City") without the
// separators left when a part is empty.
std::string trimmed(std::string_view value) {
    // Spaces and commas are cut from both ends, so "Smith, " becomes "Smith" and ", " becomes
    // empty. Separators in the middle stay.
    constexpr std::string_view edges = " ,";
    std::size_t begin = value.find_first_not_of(edges);
    if (begin == std::string_view::npos) return {};
    return std::string(value.substr(begin, value.find_last_not_of(edges) - begin + 1));
}

std::string description(const PublicTitle& title) {
    std::string author = trimmed(title.author);
    std::string publisher = trimmed(title.publisher);
    // A title without a name is described as "Titel". Each part ends with a full stop, e.g. "Faust
    // von Goethe. Reclam. ISBN 123.".
    std::string text = title.title.empty() ? "Titel" : title.title;
    if (!author.empty()) text += " von " + author;
    text += ".";
    if (!publisher.empty()) text += " " + publisher + ".";
    if (!title.isbn.empty()) text += " ISBN " + title.isbn + ".";
    return text;
}

// kind and name are written unescaped, so only fixed names from this file belong there; only value
// is attribute-escaped.
void meta(std::string& out, std::string_view kind, std::string_view name, std::string_view value) {
    out += "<meta ";
    out += kind;
    out += "=\"";
    out += name;
    out += "\" content=\"";
    attribute(out, value);
    out += "\">";
}

// The member starts with a comma, so it can only follow the first member, which bookJson writes
// itself.
void jsonMember(std::string& out, std::string_view name, std::string_view value) {
    out += ",";
    out += jsonStringInScript(name);
    out += ":";
    out += jsonStringInScript(value);
}

// schema.org Book: name, author, isbn and publisher where the title has them.
std::string bookJson(const PublicTitle& title, std::string_view origin) {
    std::string json = "{\"@context\":\"https://schema.org\",\"@type\":\"Book\"";
    // name is always written, even when the title is empty.
    jsonMember(json, "name", title.title);
    if (std::string author = trimmed(title.author); !author.empty())
        json += ",\"author\":{\"@type\":\"Person\",\"name\":" + jsonStringInScript(author) + "}";
    if (!title.isbn.empty()) jsonMember(json, "isbn", title.isbn);
    if (std::string publisher = trimmed(title.publisher); !publisher.empty())
        json +=
            ",\"publisher\":{\"@type\":\"Organization\",\"name\":" + jsonStringInScript(publisher) +
            "}";
    if (!title.edition.empty()) jsonMember(json, "bookEdition", title.edition);
    // url and image are written only when there is an origin, as both are absolute addresses.
    if (!origin.empty()) {
        std::string id = std::to_string(title.id);
        jsonMember(json, "url", std::string(origin) + "/titel/" + id);
        // An imageId above 0 marks a title with a cover, the same test the page uses for its img
        // element.
        if (title.imageId > 0)
            jsonMember(json, "image", std::string(origin) + std::string(kCoverAddressPrefix) + id);
    }
    json += "}";
    return json;
}

// rule lets a value keep its line breaks (TextWithBreaks). Captions always use the text rule.
void row(std::string& out, std::string_view caption, std::string_view value,
         Rule rule = Rule::Text) {
    out += "<dt>";
    text(out, caption);
    out += "</dt><dd>";
    web::html::escapeInto(out, value, rule);
    out += "</dd>";
}

constexpr std::string_view kStyle =
    "<style>body{font:10pt sans-serif;margin:0;background:gainsboro}"
    "main{max-width:640px;margin:0 auto;padding:12px}"
    "h1{font-size:14pt}img{float:right;border:1px solid black;margin:0 0 8px 12px;"
    "max-width:40%;height:auto}"
    "dl{display:grid;grid-template-columns:max-content 1fr;gap:4px 12px}"
    "dt{font-weight:bold}dd{margin:0;white-space:pre-wrap;overflow-wrap:anywhere}"
    "</style>";

void pageStart(std::string& out, std::string_view title) {
    out +=
        "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width\"><title>";
    text(out, title);
    out += "</title>";
    out += kStyle;
}

}  // namespace

// Escapes byte by byte. Bytes from 0x80 up pass through unchanged, except the three-byte UTF-8
// forms of U+2028 and U+2029.
std::string jsonStringInScript(std::string_view value) {
    std::string out = "\"";
    for (std::size_t i = 0; i < value.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '<':
                out += "\\u003c";
                break;
            case '>':
                out += "\\u003e";
                break;
            case '&':
                out += "\\u0026";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else if (c == 0xE2 && i + 2 < value.size() &&
                           static_cast<unsigned char>(value[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(value[i + 2]) == 0xA8 ||
                            static_cast<unsigned char>(value[i + 2]) == 0xA9)) {
                    // U+2028 and U+2029 end a line in older script parsers.
                    out += static_cast<unsigned char>(value[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                    // Skips the two continuation bytes already covered by the escape.
                    i += 2;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += "\"";
    return out;
}

std::string titlePageHtml(const PublicTitle& title, std::string_view origin) {
    std::string id = std::to_string(title.id);
    std::string address = "/titel/" + id;
    std::string cover = std::string(kCoverAddressPrefix) + id;
    std::string summary = description(title);
    // The heading and page title fall back to "Titel <id>", while the description falls back to
    // "Titel" alone.
    std::string shownTitle = title.title.empty() ? "Titel " + id : title.title;

    std::string out;
    out.reserve(4096);
    pageStart(out, shownTitle + " \u2013 Tamrix WEB-OPAC");
    meta(out, "name", "description", summary);
    if (!origin.empty()) {
        out += "<link rel=\"canonical\" href=\"";
        attribute(out, std::string(origin) + address);
        out += "\">";
    }
    meta(out, "property", "og:type", "book");
    meta(out, "property", "og:title", shownTitle);
    meta(out, "property", "og:description", summary);
    if (!origin.empty()) meta(out, "property", "og:url", std::string(origin) + address);
    // Without an origin, og:image carries the relative cover address.
    if (title.imageId > 0) meta(out, "property", "og:image", std::string(origin) + cover);
    if (!title.isbn.empty()) meta(out, "property", "book:isbn", title.isbn);
    out +=
        "<link rel=\"search\" type=\"application/opensearchdescription+xml\" "
        "href=\"/opensearch.xml\" title=\"Tamrix WEB-OPAC\">"
        "<link rel=\"search\" type=\"application/opensearchdescription+xml\" "
        "href=\"/opensearch-alle.xml\" title=\"Tamrix WEB-OPAC (alle Felder)\">";
    out += "<script type=\"application/ld+json\">";
    out += bookJson(title, origin);
    out += "</script></head><body><main>";

    out += "<h1>";
    text(out, shownTitle);
    out += "</h1>";
    if (title.imageId > 0) {
        out += "<img src=\"";
        attribute(out, cover);
        out += "\" alt=\"Titelbild\" width=\"170\" height=\"240\">";
    }
    out += "<dl>";
    row(out, "Titel", title.title);
    row(out, "Autor", title.author);
    row(out, "Stichworte", title.keywords);
    row(out, "Barcode", title.barcode);
    row(out, "ISBN", title.isbn);
    row(out, "Medientyp", title.mediaType);
    row(out, "Preis", title.price);
    row(out, "Ausgabe", title.edition);
    row(out, "Verlag", title.publisher);
    // Each free text's caption comes from the title itself, so these rows show whatever captions
    // the settings table supplied.
    for (int i = 0; i < 3; ++i) row(out, title.freeTextCaptions[i], title.freeTexts[i]);
    out += "<dt>Link</dt><dd>";
    if (std::optional<std::string> link = browserAddressOf(title.hyperlink)) {
        // Another site's address: the visitor leaves without telling it
        // where from, and it gets no hold on this page.
        out += "<a rel=\"noopener noreferrer nofollow\" href=\"";
        attribute(out, *link);
        out += "\">";
        text(out, title.hyperlink);
        out += "</a>";
    } else {
        text(out, title.hyperlink);
    }
    out += "</dd>";
    row(out, "Klappentext", title.review, Rule::TextWithBreaks);
    // As on the details page: the borrower (or "einen Leser") and the date
    // under one caption; nothing for a title on the shelf.
    row(out, "ausgeliehen an:", title.lent ? title.readerName + "\n" + title.dateOut : "",
        Rule::TextWithBreaks);
    out += "</dl><p><a rel=\"nofollow\" href=\"";
    // Adds the open-in-catalogue flag, e.g. /titel/42?katalog=1. This is the query form that
    // robots.txt disallows.
    attribute(out, address + "?" + std::string(kOpenInCatalogueFlag) + "=1");
    out += "\">Im Katalog \u00f6ffnen</a></p></main></body></html>\n";
    return out;
}

// Marked noindex so that search engines drop the addresses of titles that no longer exist.
std::string unknownTitlePageHtml() {
    std::string out;
    pageStart(out, "Titel nicht gefunden \u2013 Tamrix WEB-OPAC");
    out +=
        "<meta name=\"robots\" content=\"noindex\"></head><body><main>"
        "<h1>Titel nicht gefunden</h1><p>Diesen Titel gibt es im Katalog nicht (mehr).</p>"
        "<p><a href=\"/\">Zum Katalog</a></p></main></body></html>\n";
    return out;
}

}  // namespace public_pages
