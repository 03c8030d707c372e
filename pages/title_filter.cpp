/*
 * Builds the memo's title filter line, doubling each apostrophe: O'NEIL gives WHERE Upper(b.Title)
 * LIKE '%O''NEIL%'.
 */
#include "pages/title_filter.h"

namespace pages {

namespace {
constexpr std::string_view kLineStart = "WHERE Upper(b.Title) LIKE '%";
constexpr std::string_view kLineEnd = "%'";
}  // namespace

std::string titleFilterLine(std::string_view upperTerm) {
    std::string line(kLineStart);
    for (char c : upperTerm) {
        line += c;
        if (c == '\'') line += '\'';
    }
    return line + std::string(kLineEnd);
}

}  // namespace pages
