/*
 * Builds the every-field search condition as SQL text. Each word becomes a parenthesised OR over
 * the nine columns, and the words are joined by AND, either as bound parameters or as quoted
 * literals.
 */
#include "pages/every_field_condition.h"

#include <array>

namespace pages {

namespace {

constexpr std::array<std::string_view, kEveryFieldColumns> kColumns = {
    "b.TITLE",    "b.SUBTITLE", "b.SUBTITLE2", "a.LastName", "a.FirstName",
    "b.KEYWORDS", "b.SUBJECT",  "b.ISBN",      "b.BARCODE"};

// Parameters get room for any word, as the title search's do.
constexpr std::string_view kParameter = "cast(? as varchar(8191))";

// The value is written once per column, so a parameter line holds nine placeholders, one bound per
// column.
std::string wordGroup(std::string_view value) {
    std::string group = "(";
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        if (i > 0) group += " OR ";
        group.append(kColumns[i]).append(" CONTAINING ").append(value);
    }
    return group + ")";
}

// Doubles each single quote, so O'Neil becomes 'O''Neil'.
std::string quoted(std::string_view word) {
    std::string literal = "'";
    for (char c : word) {
        literal += c;
        if (c == '\'') literal += '\'';
    }
    return literal + "'";
}

}  // namespace

std::vector<std::string> everyFieldLines(std::size_t words) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < words; ++i)
        lines.push_back((i == 0 ? "WHERE " : "  AND ") + wordGroup(kParameter));
    return lines;
}

// Unlike everyFieldLines, the words are joined on one line with a single-spaced AND.
std::string everyFieldLiteralLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "WHERE " : " AND ") + wordGroup(quoted(word));
    return line;
}

}  // namespace pages
