#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/every_field_search.h"

namespace pages {

enum class SortDirection { Ascending, Descending };

// The direction as the session's Sortierfolge spells it (" ASC", " DESC",
// with the leading blank the order line relies on), and back: anything but
// " DESC" is ascending.
std::string_view sortDirectionWord(SortDirection direction);
SortDirection sortDirectionOf(std::string_view word);

// The sort a list falls back to when none was chosen.
inline constexpr std::string_view kDefaultSortField = "b.Title";

// One search of the catalogue page: what the search button, a sort click,
// the search address and the suggestions ask for. A term searches the
// title (with ISBN and barcode) or every field; a free clause, when there
// is one, is run instead of the term.
struct TitleQuery {
    // How a title search is written into the statement: the search button
    // binds the term as parameters and also compares ISBN and barcode; a
    // sort of its list runs the memo's title filter line.
    enum class Form { Entered, Resorted };

    std::string term;
    data::SearchField field = data::SearchField::Title;
    Form form = Form::Entered;
    std::optional<std::string> freeClause;
    std::string sortField{kDefaultSortField};
    SortDirection direction = SortDirection::Ascending;

    // The same search, ordered by another column of the result list: a new
    // column starts descending, the same column turns around.
    TitleQuery sortedBy(std::string_view field) const;
};

// The memo's line for a term: the condition a visitor may edit and run as
// a free clause. For the title it is the title filter line; for every
// field, per word of the term, the fields that may hold it.
std::string memoLine(std::string_view term, data::SearchField field);

// The words of a term for the search over every field: its parts between
// blanks, each once.
std::vector<std::string> termWords(std::string_view term);

}  // namespace pages
