#include "data/catalogue_reader.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>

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

// The writes that change what a reader sees. The engine's cleaning up of
// old record versions (purges, expunges, backouts) changes nothing visible:
// it follows a first read of rows written long ago (the index's own load
// of a restored catalogue, for one), and counted as a write it made the
// index read every title again.
constexpr const char* kAllWrites =
    "r.MON$RECORD_INSERTS + r.MON$RECORD_UPDATES + r.MON$RECORD_DELETES";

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

namespace {

void addValue(SortValues& values, std::int32_t id, const db::RowStore::Cell& cell) {
    if (cell.isNull)
        values.addNull(id);
    else if (values.kind() == SortValues::Kind::Text)
        values.addText(id, cell.bytes);
    else
        values.addNumber(id, cell.number);
}

std::string trimmed(std::string_view name) {
    return std::string(name.substr(0, name.find_last_not_of(' ') + 1));
}

// How a column of this declared type (RDB$FIELD_TYPE and the rest) can be
// ordered here: texts in UTF8 under its default collation, integers without
// scale, dates and times.
std::optional<SortValues::Kind> kindOf(std::int64_t type, std::int64_t scale,
                                       std::optional<std::int64_t> charSet,
                                       std::int64_t collation) {
    constexpr std::int64_t kUtf8 = 4;
    switch (type) {
        case 14:  // CHAR
        case 37:  // VARCHAR
            if (charSet == kUtf8 && collation == 0) return SortValues::Kind::Text;
            return std::nullopt;
        case 7:   // SMALLINT
        case 8:   // INTEGER
        case 16:  // BIGINT
            if (scale == 0) return SortValues::Kind::Number;
            return std::nullopt;
        case 12:  // DATE
        case 13:  // TIME
            return SortValues::Kind::Number;
        default:
            return std::nullopt;
    }
}

}  // namespace

CatalogueReader::OrderKinds CatalogueReader::orderKinds(db::Transaction& transaction) {
    std::map<std::string, std::optional<SortValues::Kind>> kinds;  // "TABLE.FIELD"
    forEachRow(attachment_, transaction,
               "SELECT rf.RDB$RELATION_NAME, rf.RDB$FIELD_NAME, f.RDB$FIELD_TYPE,"
               " coalesce(f.RDB$FIELD_SCALE, 0), f.RDB$CHARACTER_SET_ID,"
               " coalesce(rf.RDB$COLLATION_ID, f.RDB$COLLATION_ID, 0)"
               " FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f"
               " ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
               " WHERE rf.RDB$RELATION_NAME IN ('BOOKS', 'AUTHORS')",
               {}, stopped_, [&](const ResultRow& row) {
                   kinds[trimmed(row.cell(0).bytes) + "." + trimmed(row.cell(1).bytes)] =
                       kindOf(row.cell(2).number, row.cell(3).number, numberOf(row.cell(4)),
                              row.cell(5).number);
               });
    OrderKinds result;
    for (std::size_t c = 0; c < kSortColumnCount; ++c) {
        std::vector<SourceColumn> sources = sortSources(static_cast<SortColumn>(c));
        std::optional<SortValues::Kind> kind;
        for (std::size_t s = 0; s < sources.size(); ++s) {
            auto it =
                kinds.find(std::string(sources[s].table) + "." + std::string(sources[s].field));
            std::optional<SortValues::Kind> source = it == kinds.end() ? std::nullopt : it->second;
            // A value made of several columns is a text made of texts.
            if (!source || (sources.size() > 1 && source != SortValues::Kind::Text)) {
                kind.reset();
                break;
            }
            kind = source;
        }
        result[c] = kind;
    }
    return result;
}

// The author's sort value of every author id, and that of a title without
// one, each as a cell of its own store: reading the few authors once and
// joining them here costs a fraction of the join of every title.
class AuthorValues {
  public:
    AuthorValues(db::Attachment& attachment, db::Transaction& transaction,
                 const CatalogueReader::StopTest& stopped) {
        std::string value = sortExpression(SortColumn::AuthorName);
        forEachRow(attachment, transaction,
                   "SELECT " + value +
                       " FROM RDB$DATABASE"
                       " LEFT OUTER JOIN Authors a ON (1 = 0)",
                   {}, stopped, [&](const ResultRow& row) { keep(std::nullopt, row); });
        forEachRow(attachment, transaction, "SELECT a.ID, " + value + " FROM Authors a", {},
                   stopped, [&](const ResultRow& row) { keep(row.cell(0).number, row); });
    }

    // The value for a title's author id (none, or one no author has: what
    // the outer join gives).
    const db::RowStore::Cell& of(const db::RowStore::Cell& authorId) const {
        if (authorId.isNull) return none_;
        auto it = cells_.find(authorId.number);
        return it == cells_.end() ? none_ : it->second;
    }

  private:
    void keep(std::optional<std::int64_t> id, const ResultRow& row) {
        db::RowStore::Cell cell = row.cell(id ? 1 : 0);
        texts_.emplace_back(cell.bytes);
        cell.bytes = texts_.back();
        if (id)
            cells_[*id] = cell;
        else
            none_ = cell;
    }

    std::deque<std::string> texts_;  // the cells' bytes, which stay where they are
    std::unordered_map<std::int64_t, db::RowStore::Cell> cells_;
    db::RowStore::Cell none_;
};

std::vector<CatalogueRecord> CatalogueReader::records(db::Transaction& transaction,
                                                      std::optional<std::int64_t> since,
                                                      ValuesByColumn* values) {
    if (!since) return readRecords(transaction, "", {}, values);
    return readRecords(transaction, " WHERE b.RDB$RECORD_VERSION >= ?", {*since}, values);
}

std::vector<CatalogueRecord> CatalogueReader::records(db::Transaction& transaction,
                                                      const std::vector<std::int32_t>& ids) {
    // By the primary key, a thousand at a time (the ids are numbers of our
    // own, so they can stand in the statement).
    std::vector<CatalogueRecord> records;
    constexpr std::size_t kBatch = 1000;
    for (std::size_t first = 0; first < ids.size(); first += kBatch) {
        std::string where = " WHERE b.ID IN (";
        for (std::size_t i = first; i < std::min(ids.size(), first + kBatch); ++i)
            where += (i == first ? "" : ",") + std::to_string(ids[i]);
        where += ")";
        std::vector<CatalogueRecord> batch = readRecords(transaction, where, {}, nullptr);
        records.insert(records.end(), std::make_move_iterator(batch.begin()),
                       std::make_move_iterator(batch.end()));
    }
    std::sort(records.begin(), records.end(),
              [](const CatalogueRecord& a, const CatalogueRecord& b) { return a.id < b.id; });
    return records;
}

std::vector<CatalogueRecord> CatalogueReader::readRecords(db::Transaction& transaction,
                                                          const std::string& where,
                                                          const std::vector<db::Value>& parameters,
                                                          ValuesByColumn* values) {
    // A read of all titles takes the authors' values from a table of their
    // own; a read of some joins them.
    std::optional<AuthorValues> authors;
    if (where.empty()) authors.emplace(attachment_, transaction, stopped_);
    std::string sql = "SELECT b.ID, Upper(b.Title), b.ISBN, b.BARCODE";
    for (std::size_t c = 0; c < kSortColumnCount; ++c) {
        auto column = static_cast<SortColumn>(c);
        sql += ", " + (authors && column == SortColumn::AuthorName ? std::string("b.AUTHORID")
                                                                   : sortExpression(column));
    }
    // The fields the search over every field reads.
    constexpr std::size_t kFields = 4 + kSortColumnCount;
    sql += ", b.Title, b.SUBTITLE, b.SUBTITLE2, b.KEYWORDS, b.SUBJECT, b.AUTHORID";
    sql += authors ? " FROM books b" : kFromBooksAndAuthors;
    sql += where;
    constexpr auto kAuthor = static_cast<std::size_t>(SortColumn::AuthorName);
    std::vector<CatalogueRecord> records;
    forEachRow(attachment_, transaction, sql, parameters, stopped_, [&](const ResultRow& row) {
        CatalogueRecord record;
        record.id = static_cast<std::int32_t>(row.cell(0).number);
        record.upperTitle = textOf(row.cell(1));
        record.isbn = textOf(row.cell(2));
        record.barcode = textOf(row.cell(3));
        for (std::size_t c = 0; c < kSortColumnCount; ++c) {
            db::RowStore::Cell cell = row.cell(4 + c);
            if (authors && c == kAuthor) cell = authors->of(cell);
            record.sortHashes[c] = hashCell(cell);
            if (values && (*values)[c]) addValue(*(*values)[c], record.id, cell);
            if (c == kAuthor) record.authorName = textOf(cell);
        }
        record.title = textOf(row.cell(kFields));
        record.subtitle = textOf(row.cell(kFields + 1));
        record.subtitle2 = textOf(row.cell(kFields + 2));
        record.keywords = textOf(row.cell(kFields + 3));
        record.subject = textOf(row.cell(kFields + 4));
        if (auto author = numberOf(row.cell(kFields + 5)))
            record.authorId = static_cast<std::int32_t>(*author);
        records.push_back(std::move(record));
    });
    std::sort(records.begin(), records.end(),
              [](const CatalogueRecord& a, const CatalogueRecord& b) { return a.id < b.id; });
    return records;
}

std::vector<std::int32_t> CatalogueReader::order(db::Transaction& transaction, SortColumn column,
                                                 std::optional<SortValues::Kind> kind) {
    if (kind) {
        SortValues values(*kind);
        forEachRow(attachment_, transaction,
                   "SELECT b.ID, " + sortExpression(column) + kFromBooksAndAuthors, {}, stopped_,
                   [&](const ResultRow& row) {
                       addValue(values, static_cast<std::int32_t>(row.cell(0).number), row.cell(1));
                   });
        return values.orderedIds();
    }
    std::string sql = std::string("SELECT b.ID") + kFromBooksAndAuthors + " ORDER BY " +
                      std::string(sortExpression(column)) + ", b.ID";
    std::vector<std::int32_t> ids;
    forEachRow(attachment_, transaction, sql, {}, stopped_, [&](const ResultRow& row) {
        ids.push_back(static_cast<std::int32_t>(row.cell(0).number));
    });
    return ids;
}

std::vector<std::int32_t> CatalogueReader::ids(db::Transaction& transaction,
                                               std::int64_t writtenSince,
                                               std::vector<std::int32_t>& written) {
    std::vector<std::int32_t> ids;
    forEachRow(attachment_, transaction, "SELECT b.ID, b.RDB$RECORD_VERSION FROM books b", {},
               stopped_, [&](const ResultRow& row) {
                   auto id = static_cast<std::int32_t>(row.cell(0).number);
                   ids.push_back(id);
                   if (row.cell(1).number >= writtenSince) written.push_back(id);
               });
    std::sort(ids.begin(), ids.end());
    std::sort(written.begin(), written.end());
    return ids;
}

std::function<bool(std::int32_t, std::int32_t)> CatalogueReader::sortsBefore(
    db::Transaction& transaction, SortColumn column) {
    // -1 when title x sorts before title p: NULL first, then by value, ties
    // by id (left to the caller).
    std::string x = sortExpression(column, "x", "ax");
    std::string p = sortExpression(column, "p", "ap");
    std::string sql =
        "SELECT CASE WHEN " + x + " IS NULL AND " + p + " IS NULL THEN 0 WHEN " + x +
        " IS NULL THEN -1 WHEN " + p + " IS NULL THEN 1 WHEN " + x + " < " + p + " THEN -1 WHEN " +
        x + " > " + p +
        " THEN 1 ELSE 0 END FROM books x LEFT OUTER JOIN Authors ax ON (x.Authorid = ax.id),"
        " books p LEFT OUTER JOIN Authors ap ON (p.Authorid = ap.id) WHERE x.ID = ? AND p.ID = ?";
    struct Comparison {
        db::Statement statement;
        db::RowStore row;
    };
    auto comparison = std::make_shared<Comparison>();
    comparison->statement = db::Statement::prepare(attachment_, transaction, sql);
    comparison->row.reset(comparison->statement.columns());
    return [comparison, &transaction, stopped = stopped_](std::int32_t a, std::int32_t b) {
        if (stopped && stopped()) throw CatalogueReadStopped{};
        db::Cursor cursor =
            comparison->statement.open(transaction, {std::int64_t{a}, std::int64_t{b}});
        std::int64_t compared = 0;
        if (cursor.fetch()) {
            comparison->row.clear();
            comparison->row.appendMessage(cursor.row());
            compared = comparison->row.cell(0, 0).number;
            cursor.close();
        }
        return compared < 0 || (compared == 0 && a < b);
    };
}

CatalogueReader::AuthorNames CatalogueReader::authorNames(db::Transaction& transaction) {
    auto authors = std::make_shared<AuthorValues>(attachment_, transaction, stopped_);
    return [authors](std::optional<std::int32_t> authorId) -> std::optional<std::string_view> {
        db::RowStore::Cell id;
        id.isNull = !authorId;
        id.number = authorId.value_or(0);
        const db::RowStore::Cell& name = authors->of(id);
        if (name.isNull) return std::nullopt;
        return std::string_view(name.bytes);
    };
}

WriteCounters CatalogueReader::counters(db::Transaction& transaction) {
    std::string sql =
        "SELECT d.MON$OLDEST_ACTIVE, d.MON$NEXT_TRANSACTION, " + writesOf("'BOOKS'", kAllWrites) +
        ", " + writesOf("'BOOKS'", "r.MON$RECORD_DELETES") + ", " +
        writesOf("'AUTHORS'", kAllWrites) + ", " +
        writesOf("'READERS','MEDIATYPES','SETTINGS'", kAllWrites) + " FROM MON$DATABASE d";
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

CatalogueReader::TitleCount CatalogueReader::titleCount(db::Transaction& transaction,
                                                        std::int64_t since) {
    TitleCount count;
    forEachRow(attachment_, transaction,
               "SELECT count(*), count(CASE WHEN b.RDB$RECORD_VERSION >= ? THEN 1 END)"
               " FROM books b",
               {since}, stopped_, [&](const ResultRow& row) {
                   count.all = static_cast<std::size_t>(row.cell(0).number);
                   count.writtenSince = static_cast<std::size_t>(row.cell(1).number);
               });
    return count;
}

std::string CatalogueReader::creationTime(db::Transaction& transaction) {
    std::string created;
    forEachRow(attachment_, transaction,
               "SELECT CAST(MON$CREATION_DATE AS VARCHAR(32)) FROM MON$DATABASE", {}, stopped_,
               [&](const ResultRow& row) { created = textOf(row.cell(0)).value_or(""); });
    return created;
}

std::uint64_t CatalogueReader::authorsFingerprint(db::Transaction& transaction) {
    // A sum over the rows, so that their order does not matter.
    std::uint64_t sum = 0;
    forEachRow(attachment_, transaction,
               "SELECT a.ID, " + sortExpression(SortColumn::AuthorName) + " FROM Authors a", {},
               stopped_, [&](const ResultRow& row) {
                   std::uint64_t id = static_cast<std::uint64_t>(row.cell(0).number);
                   std::uint64_t value = hashCell(row.cell(1));
                   sum += ((id << 32) ^ value) * 0x9E3779B97F4A7C15ull + value;
               });
    return sum;
}

}  // namespace data
