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

std::optional<std::string> titleFilterTerm(std::string_view clause) {
    if (clause.size() < kLineStart.size() + kLineEnd.size() ||
        clause.substr(0, kLineStart.size()) != kLineStart ||
        clause.substr(clause.size() - kLineEnd.size()) != kLineEnd)
        return std::nullopt;
    std::string_view inner =
        clause.substr(kLineStart.size(), clause.size() - kLineStart.size() - kLineEnd.size());
    std::string term;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '\'') {
            // Only a doubled apostrophe stays within the literal.
            if (i + 1 >= inner.size() || inner[i + 1] != '\'') return std::nullopt;
            ++i;
        }
        term += inner[i];
    }
    return term;
}

}  // namespace pages
