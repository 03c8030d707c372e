#include "pages/title_filter.h"

namespace pages {

std::string titleFilterLine(std::string_view upperTerm) {
    std::string line = "WHERE Upper(b.Title) LIKE '%";
    for (char c : upperTerm) {
        line += c;
        if (c == '\'') line += '\'';
    }
    return line + "%'";
}

}  // namespace pages
