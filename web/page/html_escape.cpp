/*
 * Escapes text for HTML by appending to a caller's string. The rule decides whether quotes become
 * entities and whether line breaks become <br>.
 */
#include "web/page/html_escape.h"

namespace web::html {

void escapeInto(std::string& out, std::string_view text, Rule rule) {
    // Only the unescaped length is reserved, so entities may still grow the string.
    out.reserve(out.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\0':
                out += "\xEF\xBF\xBD";
                break;
            case '"':
                out += rule == Rule::Attribute ? "&quot;" : "\"";
                break;
            case '\'':
                out += rule == Rule::Attribute ? "&#39;" : "'";
                break;
            case '\r':
            case '\n':
                // Outside TextWithBreaks, CR and LF pass through unchanged.
                if (rule != Rule::TextWithBreaks) {
                    out += c;
                    break;
                }
                // CR LF, LF CR, a lone CR and a lone LF are one break each.
                if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') &&
                    text[i + 1] != c)
                    ++i;
                // A CR LF or LF CR pair has already been consumed as one break. "a\r\nb" gives
                // "a<br>b", while "\n\n" gives two breaks.
                out += "<br>";
                break;
            default:
                out += c;
        }
    }
}

std::string escape(std::string_view text, Rule rule) {
    std::string out;
    escapeInto(out, text, rule);
    return out;
}

}  // namespace web::html
