/*
 * Rewrites a statement so each :Name outside quotes and comments becomes ? and records, in order,
 * the name behind every ? it writes, with an empty name for a ? already in the text. Quoted runs
 * and comments are copied unchanged, so a colon or question mark inside them is not taken as a
 * placeholder.
 */
#include "db/sql_parameters.h"

namespace db {

namespace {

bool isNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isNamePart(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '$';
}

// Copies a quoted run ('text' or "name", doubled quotes inside) and returns
// the position after it.
size_t copyQuoted(std::string_view sql, size_t at, std::string& out) {
    // An unterminated quote is copied through to the end of the text.
    char quote = sql[at];
    size_t end = at + 1;
    while (end < sql.size()) {
        if (sql[end] == quote) {
            if (end + 1 < sql.size() && sql[end + 1] == quote) {
                end += 2;
                continue;
            }
            ++end;
            break;
        }
        ++end;
    }
    out.append(sql.substr(at, end - at));
    return end;
}

}  // namespace

ParameterizedSql parseParameters(std::string_view sql) {
    ParameterizedSql result;
    std::string& out = result.text;
    out.reserve(sql.size());
    size_t at = 0;
    while (at < sql.size()) {
        char c = sql[at];
        if (c == '\'' || c == '"') {
            at = copyQuoted(sql, at, out);
        } else if (c == '-' && sql.substr(at, 2) == "--") {
            // The comment stops before the newline, which the next pass copies as an ordinary
            // character.
            size_t end = sql.find('\n', at);
            end = end == std::string_view::npos ? sql.size() : end;
            out.append(sql.substr(at, end - at));
            at = end;
        } else if (c == '/' && sql.substr(at, 2) == "/*") {
            // An unclosed block comment takes the rest of the text.
            size_t end = sql.find("*/", at + 2);
            end = end == std::string_view::npos ? sql.size() : end + 2;
            out.append(sql.substr(at, end - at));
            at = end;
        } else if (c == ':' && at + 1 < sql.size() && isNameStart(sql[at + 1])) {
            size_t end = at + 1;
            while (end < sql.size() && isNamePart(sql[end])) ++end;
            result.placeholders.emplace_back(sql.substr(at + 1, end - at - 1));
            out += '?';
            at = end;
        } else {
            if (c == '?') result.placeholders.emplace_back();
            out += c;
            ++at;
        }
    }
    return result;
}

}  // namespace db
