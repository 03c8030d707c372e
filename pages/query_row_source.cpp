#include "pages/query_row_source.h"

namespace pages {

db::Field QueryRowSource::fieldOf(int row, std::string_view column) {
    // fieldByName names a missing column in its error.
    return query_.fieldAt(row, query_.fieldByName(column).index());
}

std::string QueryRowSource::text(int row, std::string_view column) {
    return fieldOf(row, column).displayText();
}

std::string QueryRowSource::value(int row, std::string_view column) {
    return fieldOf(row, column).asString();
}

}  // namespace pages
