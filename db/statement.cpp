/*
 * Wraps a prepared Firebird statement. prepare fills in its handle, statement type, input and
 * output metadata and column descriptions. execute and open use these to build an input message
 * from the parameter values and to run or open the statement in a given transaction. Each Firebird
 * call goes through fb::guarded with a status object.
 */
#include "db/statement.h"

#include <ibase.h>

#include "db/input_message.h"
#include "db/message_layout.h"

namespace db {

Statement Statement::prepare(Attachment& attachment, Transaction& transaction,
                             std::string_view sql) {
    Statement statement;
    // The attachment is kept because every input message is built against it.
    statement.attachment_ = attachment.handle();
    fb::guarded([&](fb::StatusWrapper* status) {
        // Type, metadata, parameter count and output length are all read inside the same guarded
        // call as the prepare.
        statement.handle_.reset(attachment.handle()->prepare(
            status, transaction.handle(), static_cast<unsigned>(sql.size()), sql.data(),
            SQL_DIALECT_V6, Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        statement.type_ = statement.handle_->getType(status);
        statement.input_.reset(statement.handle_->getInputMetadata(status));
        statement.output_.reset(statement.handle_->getOutputMetadata(status));
        statement.parameterCount_ = statement.input_->getCount(status);
        statement.outputLength_ = statement.output_->getMessageLength(status);
    });
    // The columns are described once here; returnsRows and execute decide from them whether there
    // is output at all.
    statement.columns_ = describeMessage(statement.output_.get());
    return statement;
}

// A select type alone is not enough: there must also be at least one output column.
bool Statement::returnsRows() const {
    return (type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd) &&
           !columns_.empty();
}

std::uint64_t Statement::execute(Transaction& transaction, const std::vector<Value>& parameters) {
    InputMessage input(attachment_, transaction.handle(), input_.get(), parameters);
    // Rows of a select run through execute are never read, and the result is 0 rather than a row
    // count.
    if (returnsRows()) {
        // A SELECT run for its effect only: open it and close it again.
        Cursor cursor(fb::guarded([&](fb::StatusWrapper* status) {
                          return fb::Ref<Firebird::IResultSet>(
                              handle_->openCursor(status, transaction.handle(), input.metadata(),
                                                  input.buffer(), output_.get(), 0));
                      }),
                      outputLength_);
        cursor.close();
        return 0;
    }
    // A statement with output columns that is not a select writes one output row here, which is
    // then dropped; with no columns, null is passed for both output arguments.
    std::vector<unsigned char> output(outputLength_);
    return fb::guarded([&](fb::StatusWrapper* status) {
        handle_->execute(status, transaction.handle(), input.metadata(), input.buffer(),
                         columns_.empty() ? nullptr : output_.get(),
                         columns_.empty() ? nullptr : output.data());
        // The affected-record count is what execute returns.
        return handle_->getAffectedRecords(status);
    });
}

Cursor Statement::open(Transaction& transaction, const std::vector<Value>& parameters) {
    // The input message lives only for this call, so the cursor is opened from its buffer before
    // it goes.
    InputMessage input(attachment_, transaction.handle(), input_.get(), parameters);
    return Cursor(
        fb::guarded([&](fb::StatusWrapper* status) {
            return fb::Ref<Firebird::IResultSet>(handle_->openCursor(
                status, transaction.handle(), input.metadata(), input.buffer(), output_.get(), 0));
        }),
        outputLength_);
}

void Statement::free() noexcept {
    // Releases the server-side statement through finishQuietly, keeping this method noexcept.
    fb::finishQuietly(handle_, [](auto* statement, auto* status) { statement->free(status); });
}

}  // namespace db
