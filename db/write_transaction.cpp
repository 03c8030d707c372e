/*
 * Runs statements in one read-write transaction on a Connection. Each step goes through guarded(),
 * which runs it under the connection's watched() with the statement text; on a lost connection it
 * drops the transaction and the attachment and then rethrows. execute() and selectInteger()
 * prepare, run and free their own statement on each call.
 */
#include "db/write_transaction.h"

#include <ibase.h>

#include <optional>
#include <type_traits>

#include "db/attachment.h"
#include "db/connection.h"
#include "db/cursor.h"
#include "db/errors.h"
#include "db/row_store.h"
#include "db/statement.h"

namespace db {

WriteTransaction::WriteTransaction(Connection& connection) : connection_(connection) {
    // Starting the transaction is guarded too, with an empty statement text, so a connection found
    // lost here is also forgotten.
    transaction_ = guarded(
        {}, [&] { return connection_.attachment().startTransaction(TransactionMode::ReadWrite); });
}

WriteTransaction::~WriteTransaction() {
    transaction_.rollback();
}

// A lost connection is forgotten, so that the next use connects again.
template <class Step>
auto WriteTransaction::guarded(std::string_view sql, Step step) -> decltype(step()) {
    try {
        if constexpr (std::is_void_v<decltype(step())>) {
            connection_.watched(sql, step);
        } else {
            // watched() takes a step that returns nothing, so the result is caught in an optional
            // and moved out afterwards.
            std::optional<decltype(step())> result;
            connection_.watched(sql, [&] { result.emplace(step()); });
            return std::move(*result);
        }
    } catch (const FirebirdError& e) {
        if (e.connectionLost()) {
            // The transaction belonged to the lost attachment, so it is forgotten before the
            // attachment is dropped; the error is rethrown unchanged.
            transaction_ = Transaction();
            connection_.dropLostAttachment();
        }
        throw;
    }
}

std::uint64_t WriteTransaction::execute(std::string_view sql, const std::vector<Value>& params) {
    return guarded(sql, [&] {
        Statement statement = Statement::prepare(connection_.attachment(), transaction_, sql);
        std::uint64_t rows = statement.execute(transaction_, params);
        statement.free();
        return rows;
    });
}

std::optional<std::int64_t> WriteTransaction::selectInteger(std::string_view sql,
                                                            const std::vector<Value>& params) {
    return guarded(sql, [&]() -> std::optional<std::int64_t> {
        Statement statement = Statement::prepare(connection_.attachment(), transaction_, sql);
        // The type is checked on the prepared columns before anything runs: no columns, or a first
        // column other than Integer, throws.
        if (statement.columns().empty())
            throw DatabaseError("Die Anweisung liefert keine Datenmenge");
        if (statement.columns().front().type() != ColumnType::Integer)
            throw DatabaseError("Feld '" + statement.columns().front().name +
                                "' ist keine ganze Zahl");
        Cursor cursor = statement.open(transaction_, params);
        std::optional<std::int64_t> value;
        // Only the first row is read, and any further row is ignored; a one-row RowStore decodes
        // the message into a cell.
        if (cursor.fetch()) {
            RowStore row;
            row.reset(statement.columns());
            row.appendMessage(cursor.row());
            RowStore::Cell cell = row.cell(0, 0);
            if (!cell.isNull) value = cell.number;
        }
        cursor.close();
        statement.free();
        return value;
    });
}

void WriteTransaction::commit() {
    guarded("commit", [&] { transaction_.commit(); });
}

bool WriteTransaction::isConflict(const FirebirdError& error) {
    // isc_lock_timeout covers a writer that waited the ten seconds set in
    // Transaction::parameterBlock.
    return error.hasCode(isc_update_conflict) || error.hasCode(isc_deadlock) ||
           error.hasCode(isc_lock_conflict) || error.hasCode(isc_lock_timeout);
}

}  // namespace db
