/*
 * Gives the grid the cell texts and values of a query's rows, remembering by name where each
 * column stood so that repeated cells skip the lookup by name.
 */
#include "pages/query_row_source.h"

#include <algorithm>

#include "db/names.h"

namespace pages {

db::Field QueryRowSource::fieldOf(int row, std::string_view column) {
    const std::vector<db::ColumnInfo>& columns = query_.columns();
    // The cached index is used only while it is in range and the column there still has this name;
    // if a reopen puts AUTHOR where TITLE stood at 3, the check fails and the column is looked up
    // anew, overwriting the entry.
    for (const auto& [name, index] : lastIndex_) {
        if (name != column) continue;
        if (index < static_cast<int>(columns.size()) &&
            db::sameName(columns[static_cast<std::size_t>(index)].name, column))
            return query_.fieldAt(row, index);
        break;
    }
    // fieldByName names a missing column in its error.
    int index = query_.fieldByName(column).index();
    auto known = std::find_if(lastIndex_.begin(), lastIndex_.end(),
                              [&](const auto& entry) { return entry.first == column; });
    if (known != lastIndex_.end())
        known->second = index;
    else
        lastIndex_.emplace_back(std::string(column), index);
    return query_.fieldAt(row, index);
}

std::string QueryRowSource::text(int row, std::string_view column) {
    return fieldOf(row, column).displayText();
}

std::string QueryRowSource::value(int row, std::string_view column) {
    return fieldOf(row, column).asString();
}

}  // namespace pages
