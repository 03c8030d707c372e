/*
 * Maps a session's sort field to a sort column, and a sort column to the SQL expression and table
 * columns that make its value, all from the one table kColumns. sortColumnNamed matches names
 * without regard to case after dropping an optional "b." prefix. sortExpression puts the given
 * aliases in place of the {b} and {a} placeholders. sortSources leaves out the empty second
 * source.
 */
#include "data/catalogue_sort.h"

#include <strings.h>

#include <string>

namespace data {

namespace {

struct SortColumnName {
    std::string_view name;
    SortColumn column;
    std::string_view expression;
    std::array<SourceColumn, 2> sources;  // the second one empty when there is one
};

// Entries must stay in SortColumn's order, since the lookups below index this table by the enum's
// value.
constexpr std::array<SortColumnName, kSortColumnCount> kColumns = {{
    {"TITLE", SortColumn::Title, "{b}.TITLE", {{{"BOOKS", "TITLE"}}}},
    {"BARCODE", SortColumn::Barcode, "{b}.BARCODE", {{{"BOOKS", "BARCODE"}}}},
    {"INVENTORYNO", SortColumn::InventoryNo, "{b}.INVENTORYNO", {{{"BOOKS", "INVENTORYNO"}}}},
    {"RLABEL", SortColumn::RLabel, "{b}.RLABEL", {{{"BOOKS", "RLABEL"}}}},
    {"DATE_OUT", SortColumn::DateOut, "{b}.DATE_OUT", {{{"BOOKS", "DATE_OUT"}}}},
    // The alias of the result list's head lines, spelt as they spell it.
    {"AUTHORNAME",
     SortColumn::AuthorName,
     "coalesce({a}.LastName,'')||', '||coalesce({a}.Firstname,'')",
     {{{"AUTHORS", "LASTNAME"}, {"AUTHORS", "FIRSTNAME"}}}},
    {"RESERVED_UNTIL",
     SortColumn::ReservedUntil,
     "{b}.RESERVED_UNTIL",
     {{{"BOOKS", "RESERVED_UNTIL"}}}},
}};

bool sameName(std::string_view a, std::string_view b) {
    // Sizes are compared first because strncasecmp reads only a.size() bytes, so "TITLES" must not
    // match "TITLE".
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::optional<SortColumn> sortColumnNamed(std::string_view sortField) {
    // "b.title" names the books column as the bare "TITLE" does; the
    // author's name is no books column.
    bool qualified = sortField.size() > 2 && sameName(sortField.substr(0, 2), "b.");
    if (qualified) sortField.remove_prefix(2);
    for (const SortColumnName& entry : kColumns) {
        if (sameName(entry.name, sortField)) {
            if (qualified && entry.column == SortColumn::AuthorName) return std::nullopt;
            return entry.column;
        }
    }
    return std::nullopt;
}

std::string sortExpression(SortColumn column, std::string_view books, std::string_view authors) {
    std::string_view pattern = kColumns[static_cast<std::size_t>(column)].expression;
    std::string expression;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // With books "x", "{b}.TITLE" gives "x.TITLE"; i += 2 skips the rest of the
        // three-character placeholder.
        if (pattern.substr(i, 3) == "{b}" || pattern.substr(i, 3) == "{a}") {
            expression += pattern[i + 1] == 'b' ? books : authors;
            i += 2;
        } else {
            expression += pattern[i];
        }
    }
    return expression;
}

std::vector<SourceColumn> sortSources(SortColumn column) {
    std::vector<SourceColumn> sources;
    for (const SourceColumn& source : kColumns[static_cast<std::size_t>(column)].sources)
        if (!source.field.empty()) sources.push_back(source);
    return sources;
}

}  // namespace data
