#pragma once

#include <span>
#include <string>
#include <string_view>

#include "db/sql_lines.h"
#include "db/update_sql.h"

// The statement texts that several pages share, line by line, exactly as the
// database receives them (the lines joined by "\n").
namespace data {

// The eight head lines of the result list: every column of books and the
// computed AUTHORNAME, READERNAME and MEDIATYPENAME, with the joins. A
// caller adds its condition and order lines.
std::span<const std::string_view> resultListHead();

// The head of the statement that selects only the ids of the result list's
// rows: "SELECT b.ID" and the head's joins, as many lines as the head, so
// that a condition after it stands on the line it has in the result list
// statement (the database's messages name lines). A caller adds the same
// condition and the order line of resultListSortKey.
std::span<const std::string_view> resultListIdHead();

// The expression a sort field of the result list (a column of the head)
// stands for in the id statement: the computed columns' expressions, a
// bare column of books as b.X, a qualified one as it is.
std::string resultListSortKey(std::string_view field);

// The eleven lines of the details statement (books with author, borrower,
// publisher and media type); the caller adds "where b.id=" and the id.
std::span<const std::string_view> detailsStatement();

// The free-text captions of the settings table.
inline constexpr std::string_view kSettingsStatement =
    "select ft1name, ft2name, ft3name from settings";

// The reader record: read by its id, written back whole.
inline constexpr std::string_view kReaderSelect = "select * from Readers where id=:ReaderID";
std::span<const std::string_view> readerModifyStatement();
std::span<const std::string_view> readerInsertStatement();
std::span<const std::string_view> readerDeleteStatement();

// Adds each line to the statement.
void addLines(db::SqlLines& sql, std::span<const std::string_view> lines);

// Fills the reader data page's update object with the three reader
// statements.
void setReaderUpdate(db::UpdateSql& update);

}  // namespace data
