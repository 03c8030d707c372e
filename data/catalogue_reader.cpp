#include "data/catalogue_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "db/attachment.h"
#include "db/cursor.h"
#include "db/row_store.h"
#include "db/statement.h"
#include "db/transaction.h"

namespace data {

namespace {

constexpr const char* kFromBooksAndAuthors =
    " FROM books b LEFT OUTER JOIN Authors a ON (b.Authorid = a.id)";

// The sum of one kind of record counts of a table over the whole database.
// tables: one quoted name or a list of them, e.g. "'READERS','SETTINGS'".
std::string writesOf(const char* tables, const char* counts) {
    return std::string("(SELECT sum(") + counts +
           ") FROM MON$TABLE_STATS t JOIN MON$RECORD_STATS r"
           " ON r.MON$STAT_ID = t.MON$RECORD_STAT_ID"
           " WHERE t.MON$STAT_GROUP = 0 AND t.MON$TABLE_NAME IN (" +
           tables + "))";
}

constexpr const char* kAllWrites =
    "r.MON$RECORD_INSERTS + r.MON$RECORD_UPDATES + r.MON$RECORD_DELETES + "
    "r.MON$RECORD_BACKOUTS + r.MON$RECORD_PURGES + r.MON$RECORD_EXPUNGES";

std::uint32_t hashCell(const db::RowStore::Cell& cell) {
    std::uint32_t hash = cell.isNull ? 1u : 2166136261u;
    auto mix = [&hash](const void* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            hash ^= static_cast<const unsigned char*>(data)[i];
            hash *= 16777619u;
        }
    };
    if (!cell.isNull) {
        mix(&cell.number, sizeof cell.number);
        mix(cell.bytes.data(), cell.bytes.size());
    }
    return hash;
}

std::optional<std::string> textOf(const db::RowStore::Cell& cell) {
    if (cell.isNull) return std::nullopt;
    return std::string(cell.bytes);
}

std::optional<std::int64_t> numberOf(const db::RowStore::Cell& cell) {
    if (cell.isNull) return std::nullopt;
    return cell.number;
}

}  // namespace

// One row of a result as the visitor reads it.
struct ResultRow {
    const db::RowStore& rows;
    std::size_t index;
    db::RowStore::Cell cell(std::size_t column) const { return rows.cell(index, column); }
};

// Runs the statement and hands every row to the visitor. Rows are packed a
// few thousand at a time into one store (clearing it for each row would
// hand its memory back and take it again).
template <class Visit>
void forEachRow(db::Attachment& attachment, db::Transaction& transaction, const std::string& sql,
                const std::vector<db::Value>& parameters, const CatalogueReader::StopTest& stopped,
                Visit visit) {
    db::Statement statement = db::Statement::prepare(attachment, transaction, sql);
    db::Cursor cursor = statement.open(transaction, parameters);
    db::RowStore rows;
    rows.reset(statement.columns());
    for (std::size_t count = 0; cursor.fetch(); ++count) {
        if (count % 4096 == 0) {
            if (stopped && stopped()) {
                cursor.close();
                throw CatalogueReadStopped{};
            }
            rows.clear();
        }
        rows.appendMessage(cursor.row());
        visit(ResultRow{rows, rows.size() - 1});
    }
}

std::vector<CatalogueRecord> CatalogueReader::records(db::Transaction& transaction,
                                                      std::optional<std::int64_t> since) {
    std::string sql = "SELECT b.ID, Upper(b.Title), b.ISBN, b.BARCODE";
    for (std::size_t c = 0; c < kSortColumnCount; ++c)
        sql += std::string(", ") + std::string(sortExpression(static_cast<SortColumn>(c)));
    sql += kFromBooksAndAuthors;
    std::vector<db::Value> parameters;
    if (since) {
        sql += " WHERE b.RDB$RECORD_VERSION >= ?";
        parameters.emplace_back(*since);
    }
    std::vector<CatalogueRecord> records;
    forEachRow(attachment_, transaction, sql, parameters, stopped_, [&](const ResultRow& row) {
        CatalogueRecord record;
        record.id = static_cast<std::int32_t>(row.cell(0).number);
        record.upperTitle = textOf(row.cell(1));
        record.isbn = textOf(row.cell(2));
        record.barcode = textOf(row.cell(3));
        for (std::size_t c = 0; c < kSortColumnCount; ++c)
            record.sortHashes[c] = hashCell(row.cell(4 + c));
        records.push_back(std::move(record));
    });
    std::sort(records.begin(), records.end(),
              [](const CatalogueRecord& a, const CatalogueRecord& b) { return a.id < b.id; });
    return records;
}

std::vector<std::int32_t> CatalogueReader::order(db::Transaction& transaction, SortColumn column) {
    std::string sql = std::string("SELECT b.ID") + kFromBooksAndAuthors + " ORDER BY " +
                      std::string(sortExpression(column)) + ", b.ID";
    std::vector<std::int32_t> ids;
    forEachRow(attachment_, transaction, sql, {}, stopped_, [&](const ResultRow& row) {
        ids.push_back(static_cast<std::int32_t>(row.cell(0).number));
    });
    return ids;
}

std::vector<std::int32_t> CatalogueReader::ids(db::Transaction& transaction) {
    std::vector<std::int32_t> ids;
    forEachRow(attachment_, transaction, "SELECT b.ID FROM books b", {}, stopped_,
               [&](const ResultRow& row) {
                   ids.push_back(static_cast<std::int32_t>(row.cell(0).number));
               });
    std::sort(ids.begin(), ids.end());
    return ids;
}

void CatalogueReader::placeInOrder(db::Transaction& transaction, SortColumn column,
                                   const std::vector<std::int32_t>& moved,
                                   std::vector<std::int32_t>& order) {
    if (moved.empty()) return;
    // -1 when title x sorts before title p: NULL first, then by value, ties
    // by id (left to the caller).
    std::string x = sortExpression(column, "x", "ax");
    std::string p = sortExpression(column, "p", "ap");
    std::string sql =
        "SELECT CASE WHEN " + x + " IS NULL AND " + p + " IS NULL THEN 0 WHEN " + x +
        " IS NULL THEN -1 WHEN " + p + " IS NULL THEN 1 WHEN " + x + " < " + p +
        " THEN -1 WHEN " + x + " > " + p +
        " THEN 1 ELSE 0 END FROM books x LEFT OUTER JOIN Authors ax ON (x.Authorid = ax.id),"
        " books p LEFT OUTER JOIN Authors ap ON (p.Authorid = ap.id) WHERE x.ID = ? AND p.ID = ?";
    db::Statement statement = db::Statement::prepare(attachment_, transaction, sql);
    db::RowStore row;
    row.reset(statement.columns());
    auto before = [&](std::int32_t a, std::int32_t b) {
        db::Cursor cursor = statement.open(transaction, {std::int64_t{a}, std::int64_t{b}});
        std::int64_t compared = 0;
        if (cursor.fetch()) {
            row.clear();
            row.appendMessage(cursor.row());
            compared = row.cell(0, 0).number;
            cursor.close();
        }
        return compared < 0 || (compared == 0 && a < b);
    };
    for (std::int32_t id : moved) {
        if (stopped_ && stopped_()) throw CatalogueReadStopped{};
        std::size_t low = 0;
        std::size_t high = order.size();
        while (low < high) {
            std::size_t middle = low + (high - low) / 2;
            if (before(id, order[middle]))
                high = middle;
            else
                low = middle + 1;
        }
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(low), id);
    }
}

WriteCounters CatalogueReader::counters(db::Transaction& transaction) {
    std::string sql = "SELECT d.MON$OLDEST_ACTIVE, d.MON$NEXT_TRANSACTION, " +
                      writesOf("'BOOKS'", kAllWrites) + ", " +
                      writesOf("'BOOKS'", "r.MON$RECORD_DELETES") + ", " +
                      writesOf("'AUTHORS'", kAllWrites) + ", " +
                      writesOf("'READERS','MEDIATYPES','SETTINGS'", kAllWrites) +
                      " FROM MON$DATABASE d";
    WriteCounters counters;
    forEachRow(attachment_, transaction, sql, {}, stopped_, [&](const ResultRow& row) {
        counters.oldestActive = row.cell(0).number;
        counters.nextTransaction = row.cell(1).number;
        counters.bookWrites = numberOf(row.cell(2));
        counters.bookDeletes = numberOf(row.cell(3));
        counters.authorWrites = numberOf(row.cell(4));
        // No row for these tables: nothing was written to them yet.
        counters.shownWrites = numberOf(row.cell(5)).value_or(0);
    });
    return counters;
}

}  // namespace data
