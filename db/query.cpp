/*
 * Runs a SQL text on a Connection and offers a data set over the result, with 1-based row numbers
 * and 0 for no current row. A plain open keeps a read-only transaction and a cursor and fetches
 * rows into a RowStore only as far as a move needs. A keyed open keeps only a list of integer keys
 * and reads blocks of rows with "WHERE expr IN (?, ...)" on pooled read attachments, each block in
 * a short transaction of its own. Reads and prepares are retried once on a lost connection, and
 * executes are retried only when they cannot have been committed. Edits collect values in
 * editValues_, and post() writes them with the update statements and keeps them in
 * Result::changes, where they take precedence over the values read. Field handles call back into
 * isNullAt, valueAt and setValueAt.
 */
#include "db/query.h"

#include <ibase.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

#include "db/attachment.h"
#include "db/blob.h"
#include "db/connection.h"
#include "db/cursor.h"
#include "db/names.h"
#include "db/read_attachment_pool.h"
#include "db/row_store.h"
#include "db/sql_parameters.h"
#include "db/statement.h"

namespace db {

// The statement prepared for the current text on one attachment; it stays
// prepared across close() and open() while text and attachment stay.
struct Query::Prepared {
    // A statement is bound to one attachment, so it is kept only together with the text and the
    // connection generation it was prepared for.
    Statement statement;
    std::string text;
    // When this differs from connection.generation(), the attachment has been replaced and the
    // statement is prepared again.
    std::uint64_t generation = 0;
};

// An open result: its read-only transaction, the cursor while rows remain,
// the rows fetched so far, and the values that posts changed.
// A keyed result: the shared keys in the order of the result, the places
// in them of the keys whose rows are gone, and which rows the stored blocks
// hold. Row numbers count the keys that remain.
struct Query::Keyed {
    // Rows first .. first + count - 1, stored from row offset of the store.
    struct Block {
        int first = 0;
        int count = 0;
        size_t offset = 0;
    };
    // The number of leading lines of the SQL text kept in front of the generated WHERE clause.
    size_t headLines = 0;
    std::string expression;
    std::string field;
    KeyList keys;
    size_t mostKeys = 0;       // rows shown at most
    std::vector<size_t> gone;  // ascending places in *keys
    int column = -1;           // the key's column
    std::vector<Block> blocks;

    // For example, with 10 keys, 2 of them gone and mostKeys 5, the result shows 5 rows.
    size_t size() const { return std::min(keys->size() - gone.size(), mostKeys); }
    // The place in *keys of row index i (from 0) of those that remain.
    size_t placeOf(size_t i) const {
        // This relies on gone being ascending. With gone {2, 5}, index 2 maps to place 3 and index
        // 4 maps to place 6, because each gone place at or before the running index pushes it on
        // by one.
        for (size_t place : gone) {
            if (place > i) break;
            ++i;
        }
        return i;
    }
    std::int32_t key(size_t i) const { return (*keys)[placeOf(i)]; }

    const Block* blockOf(int n) const {
        // A linear search is enough, because readKeyedBlock keeps at most kKeptBlocks blocks.
        for (const Block& block : blocks)
            if (n >= block.first && n < block.first + block.count) return &block;
        return nullptr;
    }
};

struct Query::Result {
    // Null for a plain result; a keyed result leaves transaction and cursor unused.
    std::unique_ptr<Keyed> keyed;
    Transaction transaction;
    Cursor cursor;
    RowStore rows;
    bool fetchedAll = false;
    // Per row number, one optional per column: a set entry takes precedence over the cell that was
    // read.
    std::unordered_map<int, std::vector<std::optional<Value>>> changes;
};

namespace {

// fetchUpTo with this count reads until the cursor ends.
constexpr size_t kAllRows = std::numeric_limits<size_t>::max();
// The upper limit of setBlockSize, which also limits the key slots of a block's statement.
constexpr int kMostKeysAtOnce = 1024;
// Blocks a keyed result keeps: paging back and forth between neighbouring
// blocks reads nothing anew until the rows are forgotten.
constexpr size_t kKeptBlocks = 4;

// Statements for 16, 32, ... keys: a few texts serve every block size.
size_t keySlots(size_t keys) {
    // For example, 5 keys give 16 slots, 100 give 128 and 1024 give 1024.
    size_t slots = 16;
    while (slots < keys) slots *= 2;
    return slots;
}

std::chrono::year_month_day firebirdDate(std::int64_t days) {
    // Firebird counts days from 17 November 1858.
    using namespace std::chrono;
    // For example, 0 days gives 1858-11-17 and 1 day gives 1858-11-18.
    return year_month_day{sys_days{year{1858} / November / 17} + std::chrono::days{days}};
}

std::chrono::microseconds firebirdTime(std::int64_t tenThousandths) {
    // Firebird times count ten-thousandths of a second, so 1 gives 100 microseconds.
    return std::chrono::microseconds{tenThousandths * 100};
}

// Runs a use of the query's database within the connection's statement
// time limit, naming the statement by its first line.
void watched(Connection& connection, const SqlLines& sql, const std::function<void()>& call) {
    // An empty text is passed as an empty name.
    connection.watched(sql.empty() ? std::string_view() : std::string_view(sql.lines().front()),
                       call);
}

// Runs a read on an attachment of the connection's read pool, in a
// read-only transaction that ends with it, within the statement time limit.
// A pool attachment that was lost is dropped and the read, which changes
// nothing, runs once more on a fresh one.
void readShared(Connection& connection, const SqlLines& sql,
                const std::function<void(ReadAttachmentPool::Lease&, Transaction&)>& read) {
    std::string_view firstLine = sql.empty() ? std::string_view() : sql.lines().front();
    // attempt 0 may be retried once; the second failure is passed on.
    for (int attempt = 0;; ++attempt) {
        std::optional<ReadAttachmentPool::Lease> lease;
        try {
            // The lease is held in an optional, so that a failure while borrowing leaves nothing
            // to discard.
            lease.emplace(connection.borrowReadAttachment());
            connection.watchedRead(*lease, firstLine, [&] {
                Transaction transaction =
                    lease->attachment().startTransaction(TransactionMode::ReadOnly);
                try {
                    read(*lease, transaction);
                    transaction.commit();
                } catch (...) {
                    // A failed read rolls back the transaction so that it does not stay open on
                    // the shared attachment.
                    transaction.rollback();
                    throw;
                }
            });
            return;
        } catch (const FirebirdError& e) {
            if (!e.connectionLost()) throw;
            // A lost attachment is discarded instead of going back to the pool.
            if (lease) lease->discard();
            if (attempt > 0) throw;
        }
    }
}

template <class T>
T load(std::string_view bytes) {
    // Copies at most sizeof(T) bytes. When fewer bytes are given, the rest of the value stays
    // zero.
    T value{};
    std::memcpy(&value, bytes.data(), std::min(sizeof value, bytes.size()));
    return value;
}

double scaled(std::int64_t number, int scale) {
    // Repeated division applies a negative scale, for example 12345 with scale -2 gives 123.45.
    double value = static_cast<double>(number);
    for (int i = 0; i < -scale; ++i) value /= 10;
    for (int i = 0; i < scale; ++i) value *= 10;
    return value;
}

}  // namespace

Query::Query(std::string name, Connection* connection) : name_(std::move(name)) {
    // Any change of the SQL text closes the query, so an open result never belongs to a different
    // text.
    sql_.setOnChange([this] { close(); });
    setConnection(connection);
}

Query::~Query() {
    // Handles are dropped before unbind, while the connection can still finish the transaction.
    dropHandles();
    if (connection_) connection_->unbind(this);
}

void Query::setConnection(Connection* connection) {
    if (connection == connection_) return;
    // The prepared statement and the open result belong to the old attachment, so both go before
    // the switch.
    dropHandles();
    if (connection_) connection_->unbind(this);
    connection_ = connection;
    if (connection_) connection_->bind(this);
}

DatabaseError Query::error(const std::string& text) const {
    return DatabaseError(name_ + ": " + text);
}

void Query::checkOpen() const {
    if (!isOpen()) throw error("Operation bei geschlossener Datenmenge nicht möglich");
}

void Query::checkBrowse() {
    checkOpen();
    // Moving while in edit or insert state first posts the pending changes, and a failing post
    // stops the move.
    if (state_ != DataSetState::Browse) post();
}

Connection& Query::requireConnection() const {
    if (!connection_) throw error("Keine Datenbankverbindung zugewiesen");
    return *connection_;
}

void Query::refreshParams() {
    // The text is parsed only when its version has changed since the last parse.
    if (paramsVersion_ == sql_.version()) return;
    ParameterizedSql parsed = parseParameters(sql_.text());
    parsedText_ = std::move(parsed.text);
    placeholders_ = std::move(parsed.placeholders);
    // Named parameters that remain keep their values through the new text.
    params_.rebuild(placeholders_);
    paramsVersion_ = sql_.version();
}

Params& Query::params() {
    refreshParams();
    return params_;
}

void Query::ensurePrepared(Transaction& transaction) {
    refreshParams();
    Connection& connection = requireConnection();
    if (prepared_ && prepared_->generation == connection.generation() &&
        prepared_->text == parsedText_)
        return;
    // The old statement is dropped first, so a failing prepare leaves no prepared statement at
    // all.
    prepared_.reset();
    auto prepared = std::make_unique<Prepared>();
    prepared->statement = Statement::prepare(connection.attachment(), transaction, parsedText_);
    prepared->text = parsedText_;
    prepared->generation = connection.generation();
    prepared_ = std::move(prepared);
}

void Query::connectionLost() noexcept {
    // The connection drops its attachment, and dropHandles then discards the statement prepared on
    // it.
    if (connection_) connection_->dropLostAttachment();
    dropHandles();
}

void Query::dropHandles() noexcept {
    close();
    prepared_.reset();
}

void Query::prepare() {
    for (int attempt = 0;; ++attempt) {
        try {
            watched(requireConnection(), sql_, [&] {
                // Prepare only needs a transaction for the call, and commits it right away.
                Transaction transaction =
                    requireConnection().attachment().startTransaction(TransactionMode::ReadOnly);
                ensurePrepared(transaction);
                transaction.commit();
            });
            return;
        } catch (const FirebirdError& e) {
            if (!e.connectionLost()) throw;
            connectionLost();
            if (attempt > 0) throw;
        }
    }
}

void Query::open() {
    // Calling open() on an open query keeps its result and position.
    if (isOpen()) return;
    openRetrying([&] { watched(requireConnection(), sql_, [&] { openOnce(); }); });
    dataChanged();
}

// Reading changes nothing, so a dropped connection may simply be opened
// again and the statement run once more.
void Query::openRetrying(const std::function<void()>& openOnce) {
    for (int attempt = 0;; ++attempt) {
        try {
            openOnce();
            return;
        } catch (const FirebirdError& e) {
            bool lost = e.connectionLost();
            // A lost connection drops the statement as well as the result, while any other error
            // only closes the result.
            if (lost)
                connectionLost();
            else
                close();
            // Only a lost connection on the first attempt runs the open once more.
            if (!lost || attempt > 0) throw;
        } catch (...) {
            // Any other exception also closes, so no half-built result is left behind.
            close();
            throw;
        }
    }
}

void Query::checkResultColumns(const Statement& statement) const {
    if (!statement.returnsRows()) throw error("Die Anweisung liefert keine Datenmenge");
    // Each required field must be present in the statement's columns, compared without regard to
    // ASCII case.
    for (const std::string& required : requiredFields_) {
        bool found = std::any_of(statement.columns().begin(), statement.columns().end(),
                                 [&](const ColumnInfo& c) { return sameName(c.name, required); });
        if (!found) throw error("Feld '" + required + "' nicht gefunden");
    }
}

void Query::openOnce() {
    Connection& connection = requireConnection();
    auto result = std::make_unique<Result>();
    // The transaction is stored in the new Result, so it ends when the result is closed.
    result->transaction = connection.attachment().startTransaction(TransactionMode::ReadOnly);
    ensurePrepared(result->transaction);
    const Statement& statement = prepared_->statement;
    checkResultColumns(statement);
    // ensurePrepared has already run refreshParams, so the values match the placeholders of the
    // prepared text.
    result->cursor = prepared_->statement.open(result->transaction, params_.values());
    // A shared pointer lets readKeyedBlock compare column lists by pointer before comparing
    // contents.
    columns_ = std::make_shared<const std::vector<ColumnInfo>>(statement.columns());
    result->rows.reset(*columns_);
    // result_ is set before fetchUpTo, which reads through it.
    result_ = std::move(result);
    state_ = DataSetState::Browse;
    // Fetching the first row here tells an empty result apart: recNo_ 0 then marks it empty.
    recNo_ = fetchUpTo(1) ? 1 : 0;
    bof_ = true;
    eof_ = recNo_ == 0;
}

bool Query::openKeyed(size_t headLines, std::string keyExpression, std::string keyField,
                      KeyList keys, size_t mostKeys) {
    close();
    auto keyed = std::make_unique<Keyed>();
    keyed->headLines = headLines;
    keyed->expression = std::move(keyExpression);
    keyed->field = std::move(keyField);
    // A null key list is taken as empty.
    keyed->keys = keys ? std::move(keys) : std::make_shared<const std::vector<std::int32_t>>();
    keyed->mostKeys = mostKeys;
    // complete is false when some keys lie beyond mostKeys and will never be shown.
    const bool complete = keyed->keys->size() <= mostKeys;
    // Only the statement's columns are needed now: rows are read in
    // transactions of their own (readKeyedBlock).
    openRetrying([&] {
        // Preparing for the first block's slot count gives the same text readKeyedBlock builds for
        // row 1, so that read can find the statement already prepared.
        size_t first = std::min(keyed->size(), static_cast<size_t>(blockSize_));
        std::string text = keyedText(*keyed, keySlots(first));
        readShared(requireConnection(), sql_, [&](auto& lease, Transaction& transaction) {
            const auto& prepared = lease.statement(transaction, text);
            checkResultColumns(prepared.statement);
            columns_ = prepared.columns;
        });
        // The key field must be among the result's columns, because cellAt and locate use its
        // index.
        if (fieldIndex(keyed->field) < 0) throw error("Feld '" + keyed->field + "' nicht gefunden");
        auto result = std::make_unique<Result>();
        result->rows.reset(*columns_);
        keyed->column = fieldIndex(keyed->field);
        result->keyed = std::move(keyed);
        result_ = std::move(result);
    });
    state_ = DataSetState::Browse;
    // No row is read here; the first block is read when a cell of row 1 is first needed.
    recNo_ = result_->keyed->size() == 0 ? 0 : 1;
    bof_ = true;
    eof_ = recNo_ == 0;
    dataChanged();
    return complete;
}

bool Query::openKeyedBySelect(size_t headLines, std::string keyExpression, std::string keyField,
                              std::string_view keyStatement, size_t mostKeys) {
    close();
    refreshParams();
    ParameterizedSql parsed = parseParameters(keyStatement);
    // The key statement is opened with params_.values(), so it must have exactly as many
    // placeholders as the query text.
    if (parsed.placeholders.size() != placeholders_.size())
        throw error("Die Schl\u00fcsselabfrage hat andere Parameter als die Anweisung");
    std::vector<std::int32_t> keys;
    bool complete = true;
    openRetrying([&] {
        watched(requireConnection(), sql_, [&] {
            keys.clear();
            complete = true;
            Attachment& attachment = requireConnection().attachment();
            Transaction transaction = attachment.startTransaction(TransactionMode::ReadOnly);
            Statement statement = Statement::prepare(attachment, transaction, parsed.text);
            const auto& columns = statement.columns();
            // The keys are read as 32-bit integers from the first column, so any other type of
            // that column is refused.
            if (!statement.returnsRows() || columns.empty() || columns[0].sqlType != SQL_LONG)
                throw error("Die Schl\u00fcsselabfrage liefert keine ganzen Zahlen");
            const ColumnInfo& key = columns[0];
            Cursor cursor = statement.open(transaction, params_.values());
            while (cursor.fetch()) {
                // The limit is checked after a further row is fetched, so complete turns false
                // only when more than mostKeys keys exist.
                if (keys.size() == mostKeys) {
                    complete = false;
                    break;
                }
                // A null key cannot be looked up, so its row is skipped.
                if (load<std::int16_t>(
                        {reinterpret_cast<const char*>(cursor.row()) + key.nullOffset, 2}) != 0)
                    continue;
                keys.push_back(load<std::int32_t>(
                    {reinterpret_cast<const char*>(cursor.row()) + key.offset, 4}));
            }
            // The cursor, the statement and the transaction (and with them
            // any sort file of the statement) end here, before the rows
            // are read.
            cursor.close();
            statement.free();
            transaction.commit();
        });
    });
    keys.shrink_to_fit();
    // openKeyed closes again and reopens the result, now with the keys that were collected.
    openKeyed(headLines, std::move(keyExpression), std::move(keyField),
              std::make_shared<const std::vector<std::int32_t>>(std::move(keys)));
    return complete;
}

void Query::setBlockSize(int rows) {
    // For example, 0 becomes 1 and 5000 becomes 1024.
    blockSize_ = std::clamp(rows, 1, kMostKeysAtOnce);
}

bool Query::isKeyed() const {
    return result_ && result_->keyed;
}

KeyList Query::keyList() const {
    return isKeyed() ? result_->keyed->keys : nullptr;
}

void Query::forgetReadRows() {
    if (!isKeyed()) return;
    // Only the read rows are dropped; the keys and the gone places stay, so row numbers do not
    // move.
    result_->rows.clear();
    result_->keyed->blocks.clear();
}

std::string Query::keyedText(const Keyed& keyed, size_t slots) const {
    std::string text;
    const auto& lines = sql_.lines();
    // Lines beyond headLines are left out, and the generated WHERE clause takes their place.
    for (size_t i = 0; i < keyed.headLines && i < lines.size(); ++i) text += lines[i] + "\n";
    text += "WHERE " + keyed.expression + " IN (?";
    // For example, 16 slots give "WHERE expr IN (?, ?, …)" with sixteen question marks.
    for (size_t i = 1; i < slots; ++i) text += ", ?";
    text += ")";
    return text;
}

// Reads the block of rows that holds row n, by key. Keys whose rows are gone
// are dropped and the block read again, so that it never shows a row that
// no longer exists.
void Query::readKeyedBlock(int n) {
    Result& result = *result_;
    Keyed& keyed = *result.keyed;
    const int keyColumn = keyed.column;
    for (;;) {
        // For example, with blockSize_ 50, row 73 lies in the block from row 51, whose count is
        // min(50, size − 50).
        int first = ((n - 1) / blockSize_) * blockSize_ + 1;
        int count = std::min(blockSize_, static_cast<int>(keyed.size()) - first + 1);
        // A row beyond the remaining keys leaves no block to read.
        if (count <= 0) return;
        // Once kKeptBlocks blocks are held, all of them are dropped, because the row store can
        // only grow at its end.
        if (keyed.blocks.size() >= kKeptBlocks) {
            result.rows.clear();
            keyed.blocks.clear();
        }

        size_t slots = keySlots(static_cast<size_t>(count));
        std::vector<size_t> places;
        for (int i = 0; i < count; ++i)
            places.push_back(keyed.placeOf(static_cast<size_t>(first - 1 + i)));
        // Slots beyond the block repeat its last key.
        auto blockKey = [&](size_t i) {
            // Repeating the last key fills the unused slots without adding rows, since duplicate
            // keys match the same row.
            return (*keyed.keys)[places[std::min(i, places.size() - 1)]];
        };
        std::vector<Value> parameters;
        for (size_t i = 0; i < slots; ++i) parameters.emplace_back(std::int64_t{blockKey(i)});
        // Each block is read in a transaction of its own that ends with the
        // read: between clicks a keyed result holds nothing in the database.
        // The rows are read on a shared attachment, where the statement is
        // prepared once for every session (see ReadAttachmentPool).
        std::unordered_map<std::int32_t, std::vector<unsigned char>> fetched;
        std::string text = keyedText(keyed, slots);
        readShared(requireConnection(), sql_, [&](auto& lease, Transaction& transaction) {
            fetched.clear();
            auto& prepared = lease.statement(transaction, text);
            Statement& statement = prepared.statement;
            // A statement prepared on the pooled attachment can describe different columns after a
            // schema change, and the stored rows would then no longer match.
            if (prepared.columns != columns_ && *prepared.columns != *columns_)
                throw error("Die Spalten der Datenmenge haben sich ge\u00e4ndert");
            Cursor cursor = statement.open(transaction, parameters);
            // Decodes each row's key. Rows pile up instead of being cleared
            // one by one: clearing frees the store's first block, and each
            // row then paid for a new one.
            RowStore scratch;
            scratch.reset(*columns_);
            while (cursor.fetch()) {
                scratch.appendMessage(cursor.row());
                auto key = static_cast<std::int32_t>(
                    scratch.cell(scratch.size() - 1, static_cast<size_t>(keyColumn)).number);
                // Raw messages are stored per key; when a key appears more than once, the last row
                // read is kept.
                fetched[key].assign(cursor.row(), cursor.row() + cursor.rowLength());
            }
        });

        bool dropped = false;
        for (size_t place : places) {
            if (fetched.count((*keyed.keys)[place])) continue;
            // The place is inserted in order, which keeps gone ascending as placeOf needs.
            keyed.gone.insert(std::upper_bound(keyed.gone.begin(), keyed.gone.end(), place), place);
            dropped = true;
        }
        if (dropped) {
            // Row numbers after the gone keys move: the blocks kept no
            // longer hold the rows they name.
            result.rows.clear();
            keyed.blocks.clear();
            // Fewer rows may remain than the current row number, so recNo_ is moved back into
            // range.
            recNo_ = std::min(recNo_, static_cast<int>(keyed.size()));
            // The block is worked out again from the same n, so rows after the gone keys move into
            // it.
            continue;
        }
        size_t offset = result.rows.size();
        std::vector<const unsigned char*> messages;
        for (size_t i = 0; i < static_cast<size_t>(count); ++i)
            messages.push_back(fetched[blockKey(i)].data());
        result.rows.appendMessages(messages);
        // The block's offset is the row store's size before this append.
        keyed.blocks.push_back({first, count, offset});
        return;
    }
}

void Query::ensureKeyedBlock(int n) {
    if (result_->keyed->blockOf(n)) return;
    try {
        readKeyedBlock(n);
    } catch (const FirebirdError& e) {
        // A lost connection also drops the handles before the error goes on.
        if (e.connectionLost()) connectionLost();
        throw;
    }
}

RowStore::Cell Query::cellAt(int n, int column) {
    if (!result_->keyed)
        return result_->rows.cell(static_cast<size_t>(n - 1), static_cast<size_t>(column));
    const Keyed& keyed = *result_->keyed;
    // The key column of a row in range is answered from the key list alone, without a database
    // read.
    if (column == keyed.column && n >= 1 && n <= static_cast<int>(keyed.size())) {
        // The key itself is known without reading the row.
        RowStore::Cell cell;
        cell.isNull = false;
        cell.number = keyed.key(static_cast<size_t>(n - 1));
        return cell;
    }
    ensureKeyedBlock(n);
    const Keyed::Block* block = keyed.blockOf(n);
    // After gone keys are dropped, n may lie past the end, and it then reads as a null cell.
    if (!block) return {};
    return result_->rows.cell(block->offset + static_cast<size_t>(n - block->first),
                              static_cast<size_t>(column));
}

void Query::close() noexcept {
    // The state is reset first, so the query counts as closed even if finishing the transaction
    // fails.
    state_ = DataSetState::Inactive;
    editValues_.clear();
    recNo_ = 0;
    bof_ = eof_ = true;
    if (!result_) return;
    auto finish = [this] {
        result_->cursor.close();
        try {
            // Committing the read-only transaction ends it; if the commit fails, a rollback is
            // tried instead.
            result_->transaction.commit();
        } catch (...) {
            result_->transaction.rollback();
        }
    };
    try {
        // Without a live connection, the handles are finished without the time limit.
        if (connection_ && connection_->connected())
            watched(*connection_, sql_, finish);
        else
            finish();
    } catch (...) {
        // Closing only fails with the attachment; the handles go below.
    }
    // Dropping the result releases any handle that could not be finished above.
    result_.reset();
}

void Query::execute() {
    close();
    for (int attempt = 0;; ++attempt) {
        bool committing = false;
        try {
            watched(requireConnection(), sql_, [&] {
                Transaction transaction =
                    requireConnection().attachment().startTransaction(TransactionMode::ReadWrite);
                ensurePrepared(transaction);
                rowsAffected_ = prepared_->statement.execute(transaction, params_.values());
                // Set just before commit: a lost connection after this point may have committed,
                // so the statement is not run again.
                committing = true;
                transaction.commit();
            });
            return;
        } catch (const FirebirdError& e) {
            if (!e.connectionLost()) throw;
            connectionLost();
            // Run again only when the write cannot have been committed.
            if (committing || attempt > 0) throw;
        }
    }
}

bool Query::fetchUpTo(size_t rows) {
    Result& result = *result_;
    // A keyed result already knows all its rows, so nothing is fetched.
    if (result.keyed) return rows <= result.keyed->size();
    // Returns at once when enough rows are held or the cursor has ended.
    if (result.rows.size() >= rows || result.fetchedAll) return result.rows.size() >= rows;
    watched(requireConnection(), sql_, [&] {
        while (result.rows.size() < rows && !result.fetchedAll) {
            bool fetched = false;
            try {
                fetched = result.cursor.fetch();
            } catch (const FirebirdError& e) {
                // A lost connection drops the handles, so result_ is gone once the error leaves
                // this method.
                if (e.connectionLost()) connectionLost();
                throw;
            }
            if (!fetched) {
                result.fetchedAll = true;
                break;
            }
            // Each row is copied out of the cursor's buffer, which the next fetch overwrites.
            result.rows.appendMessage(result.cursor.row());
        }
    });
    return result.rows.size() >= rows;
}

void Query::setCurrent(int n) {
    if (n == recNo_) return;
    recNo_ = n;
    dataChanged();
}

void Query::dataChanged() {
    if (onDataChange_) onDataChange_();
}

bool Query::isEmpty() {
    if (!isOpen()) return true;
    // A query in insert state counts as not empty even when no row exists.
    return !fetchUpTo(1) && state_ != DataSetState::Insert;
}

int Query::recordCount() {
    checkOpen();
    // For a plain result, counting reads every remaining row.
    fetchUpTo(kAllRows);
    return static_cast<int>(rowsKnown());
}

bool Query::hasRow(int n) {
    checkOpen();
    return n >= 1 && fetchUpTo(static_cast<size_t>(n));
}

bool Query::hasReadRow(int n) {
    if (!hasRow(n)) return false;
    if (!result_->keyed) return true;
    ensureKeyedBlock(n);
    // Reading the block can drop gone keys, so row n may no longer exist afterwards.
    return hasRow(n);
}

void Query::first() {
    checkBrowse();
    setCurrent(fetchUpTo(1) ? 1 : 0);
    bof_ = true;
    eof_ = recNo_ == 0;
}

void Query::last() {
    checkBrowse();
    // For a plain result this reads every row before moving to the last.
    fetchUpTo(kAllRows);
    setCurrent(static_cast<int>(rowsKnown()));
    eof_ = true;
    bof_ = recNo_ == 0;
}

void Query::next() {
    checkBrowse();
    // With recNo_ 0 the result is empty, so next only sets eof_.
    if (recNo_ > 0 && fetchUpTo(static_cast<size_t>(recNo_) + 1)) {
        setCurrent(recNo_ + 1);
        bof_ = eof_ = false;
    } else {
        eof_ = true;
        bof_ = recNo_ == 0;
    }
}

void Query::prior() {
    checkBrowse();
    if (recNo_ > 1) {
        setCurrent(recNo_ - 1);
        bof_ = eof_ = false;
    } else {
        bof_ = true;
        eof_ = recNo_ == 0;
    }
}

void Query::moveTo(int n) {
    checkBrowse();
    // For example, moveTo(500) on 120 rows moves to row 120, and moveTo(0) moves to row 1.
    if (n < 1) n = 1;
    fetchUpTo(static_cast<size_t>(n));
    int count = static_cast<int>(rowsKnown());
    setCurrent(std::min(n, count));
    bof_ = eof_ = recNo_ == 0;
}

bool Query::locate(std::string_view fieldName, std::string_view text) {
    checkBrowse();
    int column = fieldIndex(fieldName);
    if (column < 0) throw error("Feld '" + std::string(fieldName) + "' nicht gefunden");
    // On a keyed result, the key column is searched in the key list by its decimal text, with no
    // reads.
    if (result_->keyed && sameName(fieldName, result_->keyed->field)) {
        // The keys are known without reading a row.
        const Keyed& keyed = *result_->keyed;
        for (size_t i = 0; i < keyed.size(); ++i) {
            // Only an exact text match counts, so "007" never finds the key 7.
            if (std::to_string(keyed.key(i)) != text) continue;
            setCurrent(static_cast<int>(i) + 1);
            bof_ = eof_ = false;
            return true;
        }
        return false;
    }
    // Each row is fetched only as the search reaches it, so a match stops the reading there.
    for (int row = 1; fetchUpTo(static_cast<size_t>(row)); ++row) {
        if (Field(this, row, column).asString() == text) {
            setCurrent(row);
            bof_ = eof_ = false;
            return true;
        }
    }
    return false;
}

const std::vector<ColumnInfo>& Query::columns() const {
    // A closed query gives an empty column list that stays valid.
    static const std::vector<ColumnInfo> none;
    return columns_ ? *columns_ : none;
}

int Query::fieldIndex(std::string_view name) const {
    for (size_t i = 0; i < columns().size(); ++i)
        if (sameName(columns()[i].name, name)) return static_cast<int>(i);
    return -1;
}

std::optional<Field> Query::findField(std::string_view name) {
    int index = fieldIndex(name);
    if (index < 0) return std::nullopt;
    return Field(this, 0, index);
}

Field Query::fieldByName(std::string_view name) {
    int index = fieldIndex(name);
    if (index < 0) throw error("Feld '" + std::string(name) + "' nicht gefunden");
    return Field(this, 0, index);
}

Field Query::field(int index) {
    if (index < 0 || index >= fieldCount())
        throw error("Feldindex " + std::to_string(index) + " außerhalb des gültigen Bereichs");
    return Field(this, 0, index);
}

Field Query::fieldAt(int n, int index) {
    Field field = this->field(index);
    if (!hasRow(n)) throw error("Datensatz " + std::to_string(n) + " nicht vorhanden");
    // Setting the row makes the field stick to row n, instead of following the current row.
    field.row_ = n;
    return field;
}

const std::optional<Value>* Query::editedValue(int row, int column) const {
    // The new row of an insert is reached only through row 0, and the current row of an edit
    // through row 0 or its own number.
    bool current = row == 0 || (state_ == DataSetState::Edit && row == recNo_);
    if (state_ == DataSetState::Browse || !current) return nullptr;
    // A nullopt entry means the column has not been edited.
    return &editValues_[static_cast<size_t>(column)];
}

bool Query::isNullAt(int row, int column) {
    checkOpen();
    if (auto* edited = editedValue(row, column)) {
        // In insert state a column that was never set reads as null.
        if (*edited || state_ == DataSetState::Insert) return !*edited || isNull(**edited);
    }
    int n = row == 0 ? recNo_ : row;
    // With no current row, every column reads as null.
    if (n == 0) return true;
    auto changed = result_->changes.find(n);
    // Values written by a post take precedence over the cells that were read.
    if (changed != result_->changes.end() && changed->second[static_cast<size_t>(column)])
        return isNull(*changed->second[static_cast<size_t>(column)]);
    return cellAt(n, column).isNull;
}

Value Query::valueAt(int row, int column) {
    checkOpen();
    if (auto* edited = editedValue(row, column)) {
        if (*edited) return **edited;
        // An unset column of a new row is null, since there is no stored row to fall back to.
        if (state_ == DataSetState::Insert) return {};
    }
    return storedValue(row == 0 ? recNo_ : row, column);
}

// The value of row n as read, or as the last post wrote it.
Value Query::storedValue(int n, int column) {
    // Row 0 here means there is no current row.
    if (n == 0) return {};
    auto changed = result_->changes.find(n);
    if (changed != result_->changes.end() && changed->second[static_cast<size_t>(column)])
        return *changed->second[static_cast<size_t>(column)];

    RowStore::Cell cell = cellAt(n, column);
    if (cell.isNull) return {};
    const ColumnInfo& info = columns()[static_cast<size_t>(column)];
    switch (info.type()) {
        case ColumnType::Text:
            return std::string(cell.bytes);
        case ColumnType::Bytes:
            return Bytes{std::string(cell.bytes)};
        case ColumnType::Integer:
        case ColumnType::Boolean:
            return cell.number;
        case ColumnType::Float:
            // A FLOAT is read from four bytes and a DOUBLE from eight; any other Float column is a
            // scaled integer, for example 12345 with scale -2 gives 123.45.
            if (info.sqlType == SQL_FLOAT) return static_cast<double>(load<float>(cell.bytes));
            if (info.sqlType == SQL_DOUBLE || info.sqlType == SQL_D_FLOAT)
                return load<double>(cell.bytes);
            return scaled(cell.number, info.scale);
        case ColumnType::Date:
            return firebirdDate(cell.number);
        case ColumnType::Time:
            // A TIME gets a fixed date, so only its time of day carries meaning.
            return Timestamp{std::chrono::year{1899} / 12 / 30, firebirdTime(cell.number)};
        case ColumnType::Timestamp: {
            auto stamp = load<ISC_TIMESTAMP>(cell.bytes);
            return Timestamp{firebirdDate(stamp.timestamp_date),
                             firebirdTime(stamp.timestamp_time)};
        }
        case ColumnType::TextBlob:
        case ColumnType::BinaryBlob: {
            std::string data;
            try {
                // A keyed result's read transaction has already ended, so the BLOB is read in a
                // new transaction on a pooled attachment.
                if (result_->keyed) {
                    // A keyed result's rows were read on a shared attachment,
                    // in a transaction that has ended: so is the BLOB.
                    readShared(requireConnection(), sql_, [&](auto& lease, Transaction& t) {
                        data = readBlob(lease.attachment().handle(), t.handle(),
                                        load<ISC_QUAD>(cell.bytes));
                    });
                } else {
                    watched(requireConnection(), sql_, [&] {
                        // A plain result reads the BLOB in the result's own transaction, which is
                        // still open.
                        data = readBlob(requireConnection().attachment().handle(),
                                        result_->transaction.handle(), load<ISC_QUAD>(cell.bytes));
                    });
                }
            } catch (const FirebirdError& e) {
                if (e.connectionLost()) connectionLost();
                throw;
            }
            if (info.type() == ColumnType::TextBlob) return data;
            return Bytes{std::move(data)};
        }
        case ColumnType::Null:
            return {};
    }
    return {};
}

void Query::setValueAt(int row, int column, Value value) {
    checkOpen();
    // A value can be set only on the row being edited or inserted.
    if (state_ == DataSetState::Browse || (row != 0 && row != recNo_))
        throw error("Datenmenge nicht im Bearbeitungs- oder Einfügemodus");
    editValues_[static_cast<size_t>(column)] = std::move(value);
    dataChanged();
}

void Query::edit() {
    checkOpen();
    // Without update statements, edit and insert are refused.
    if (!update_) throw error("Eine schreibgeschützte Datenmenge kann nicht geändert werden");
    if (state_ != DataSetState::Browse) return;
    // Editing an empty result turns into an insert.
    if (isEmpty()) {
        insert();
        return;
    }
    editValues_.assign(columns().size(), std::nullopt);
    state_ = DataSetState::Edit;
}

void Query::insert() {
    checkBrowse();
    if (!update_) throw error("Eine schreibgeschützte Datenmenge kann nicht geändert werden");
    // All rows are fetched first, so the new row gets the number after all of them when it is
    // posted.
    fetchUpTo(kAllRows);
    editValues_.assign(columns().size(), std::nullopt);
    state_ = DataSetState::Insert;
}

// A column of the record being edited: as read (original) or as it is now.
Value Query::recordValue(int column, bool original) {
    if (state_ == DataSetState::Insert) {
        const auto& edited = editValues_[static_cast<size_t>(column)];
        // A new row has no original values, so every OLD_ value is null.
        return !original && edited ? *edited : Value{};
    }
    if (!original && editValues_[static_cast<size_t>(column)])
        return *editValues_[static_cast<size_t>(column)];
    return storedValue(recNo_, column);
}

void Query::post() {
    checkOpen();
    if (state_ == DataSetState::Browse) return;
    if (!update_) throw error("Eine schreibgeschützte Datenmenge kann nicht geändert werden");
    bool inserting = state_ == DataSetState::Insert;
    const SqlLines& lines = inserting ? update_->insertSql : update_->modifySql;
    ParameterizedSql statementText = parseParameters(lines.text());
    std::vector<Value> values;
    for (const std::string& name : statementText.placeholders) {
        // For example, "OLD_ID" takes column ID as it was read, and "ID" takes its edited value; a
        // bare "OLD_" names a column literally.
        bool original = name.size() > 4 && sameName(name.substr(0, 4), "OLD_");
        std::string columnName = original ? name.substr(4) : name;
        int column = fieldIndex(columnName);
        // A plain "?" has no column to take a value from, so it is refused as well.
        if (name.empty() || column < 0) throw error("Feld '" + columnName + "' nicht gefunden");
        values.push_back(recordValue(column, original));
    }

    try {
        // The write runs in a read-write transaction of its own, apart from the result's read-only
        // transaction.
        watched(requireConnection(), lines, [&] {
            Transaction transaction =
                requireConnection().attachment().startTransaction(TransactionMode::ReadWrite);
            Statement statement =
                Statement::prepare(connection_->attachment(), transaction, statementText.text);
            rowsAffected_ = statement.execute(transaction, values);
            statement.free();
            transaction.commit();
        });
    } catch (const FirebirdError& e) {
        if (e.connectionLost()) connectionLost();
        throw;
    }

    // Keep the written values as the row's values.
    int row = recNo_;
    if (inserting) {
        // An inserted row is added as a null row at the end, and its values come only from
        // changes.
        result_->rows.appendNullRow();
        row = static_cast<int>(result_->rows.size());
    }
    auto& changes = result_->changes[row];
    changes.resize(columns().size());
    for (size_t i = 0; i < columns().size(); ++i)
        if (editValues_[i]) changes[i] = std::move(editValues_[i]);
    editValues_.clear();
    state_ = DataSetState::Browse;
    recNo_ = row;
    bof_ = eof_ = false;
    dataChanged();
}

void Query::cancel() {
    // Cancelling in browse state does nothing and sends no change notice.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        editValues_.clear();
        state_ = DataSetState::Browse;
        dataChanged();
    }
}

int Query::fetchedRows() const {
    return result_ ? static_cast<int>(result_->rows.size()) : 0;
}

size_t Query::rowsKnown() const {
    // A keyed result counts the keys that remain, while a plain result counts the rows fetched so
    // far.
    return result_->keyed ? result_->keyed->size() : result_->rows.size();
}

size_t Query::rowMemory() const {
    return result_ ? result_->rows.memoryUsage() : 0;
}

}  // namespace db
