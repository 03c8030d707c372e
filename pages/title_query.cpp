/*
 * Translates sort directions to and from the session's spelling, starts or flips a sort for a
 * column click, and splits terms into words for the memo line and the every-field search.
 */
#include "pages/title_query.h"

#include <algorithm>

#include "common/upper_case.h"
#include "pages/every_field_condition.h"
#include "pages/title_filter.h"

namespace pages {

std::string_view sortDirectionWord(SortDirection direction) {
    return direction == SortDirection::Descending ? " DESC" : " ASC";
}

SortDirection sortDirectionOf(std::string_view word) {
    return word == " DESC" ? SortDirection::Descending : SortDirection::Ascending;
}

TitleQuery TitleQuery::sortedBy(std::string_view field) const {
    TitleQuery sorted = *this;
    if (sortField != field) {
        sorted.sortField = std::string(field);
        // Clicking a new column gives DESC, and clicking it again gives ASC.
        sorted.direction = SortDirection::Descending;
    } else {
        sorted.direction = direction == SortDirection::Ascending ? SortDirection::Descending
                                                                 : SortDirection::Ascending;
    }
    return sorted;
}

std::string memoLine(std::string_view term, data::SearchField field) {
    // Only the title line upper-cases the term; the every-field line gets the words as typed.
    if (field == data::SearchField::Title) return titleFilterLine(common::upperCase(term));
    return everyFieldLiteralLine(termWords(term));
}

std::vector<std::string> termWords(std::string_view term) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < term.size()) {
        std::size_t start = term.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        // find_first_of yields npos at the term's end, and min turns that into term.size().
        std::size_t end = std::min(term.find_first_of(" \t", start), term.size());
        std::string word(term.substr(start, end - start));
        // Duplicates are dropped and the order is kept: "rot blau rot" gives "rot", "blau".
        if (std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(std::move(word));
        at = end;
    }
    return words;
}

}  // namespace pages
