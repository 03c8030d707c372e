#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/column_info.h"
#include "db/errors.h"
#include "db/field.h"
#include "db/params.h"
#include "db/row_store.h"
#include "db/sql_lines.h"
#include "db/update_sql.h"
#include "db/value.h"

namespace db {

class Connection;
class Statement;
class Transaction;

// The keys of a keyed result, in its order: never changed once made, so
// that many results (one per session showing the same search) share one.
using KeyList = std::shared_ptr<const std::vector<std::int32_t>>;

enum class DataSetState { Inactive, Browse, Edit, Insert };

// A statement on a connection and, once opened, its result: rows numbered
// from 1 with a current row, fields found by name without regard to case,
// moves, count and locate; optionally an editable record written back
// through an UpdateSql.
//
// Rows are fetched lazily: opening fetches the first row, a move, a read of
// a row or a count fetches only as far as it must. Fetched rows are stored
// packed (see RowStore) and BLOB contents are read only when a field is
// read, while the query is open. An open result keeps its cursor in a
// read-only read committed transaction until close(); execute() runs in a
// transaction of its own that commits at once.
//
// Errors: a data-set error (DatabaseError) names the query, e.g.
// "ZQuery1: Operation bei geschlossener Datenmenge nicht möglich"; the
// database's own errors arrive as FirebirdError. A query whose connection
// is closed connects it first; a connection that the server dropped is
// opened again and the statement run once more, when nothing of it can have
// taken effect.
class Query {
  public:
    explicit Query(std::string name, Connection* connection = nullptr);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const std::string& name() const { return name_; }
    Connection* connection() const { return connection_; }
    void setConnection(Connection* connection);

    // The statement lines. Changing them closes an open result.
    SqlLines& sql() { return sql_; }
    const SqlLines& sql() const { return sql_; }

    // ":Name" and "?" parameters of the current text.
    Params& params();
    Param& paramByName(std::string_view name) { return params().byName(name); }

    // Columns that every result must deliver; open() fails with a data-set
    // error naming the first one missing. Further columns are allowed.
    void setRequiredFields(std::vector<std::string> names) { requiredFields_ = std::move(names); }

    // Prepares the current text now (open and execute prepare it anyway).
    void prepare();
    void open();
    // Opens the result as exactly the rows with these keys, in this order.
    // The first headLines lines of the statement select from all rows and
    // have no condition (the lines after them, if any, say what the keys
    // stand for and are not run); keyExpression ("b.ID") is the key in the
    // statement, keyField ("ID") its column. Rows are read by key a block at
    // a time (see setBlockSize), only when a field of theirs is read, and
    // the last few blocks read are kept until forgetReadRows(). A key whose
    // row is gone is dropped from the result when its block is read (the
    // list itself is shared and stays as it is). The result shows at most
    // mostKeys of them; returns false when it leaves keys out.
    bool openKeyed(std::size_t headLines, std::string keyExpression, std::string keyField,
                   KeyList keys, std::size_t mostKeys = SIZE_MAX);
    // Runs keyStatement, which selects the keys of the statement's rows in
    // its order (one INTEGER column, the statement's parameters in the same
    // order), reads at most mostKeys of them in one read-only transaction
    // that ends at once, and opens the result as openKeyed does. Nothing of
    // the statement stays open between reads of rows. Returns false when
    // keys beyond mostKeys were left out.
    bool openKeyedBySelect(std::size_t headLines, std::string keyExpression, std::string keyField,
                           std::string_view keyStatement, std::size_t mostKeys);
    // Rows a keyed result reads at once: the aligned block of this many rows
    // that holds the row read (at most 1024).
    void setBlockSize(int rows);
    bool isKeyed() const;
    // The key list a keyed result shows (none otherwise): the one it was
    // opened with, shared with whoever else holds it.
    KeyList keyList() const;
    // Drops the rows a keyed result has read, so that the next read of a
    // field reads them again with what was changed or deleted since.
    void forgetReadRows();
    // Closes the result; an edit not posted is dropped. Never throws.
    void close() noexcept;
    // Runs the statement (any kind) in a transaction of its own that commits.
    void execute();
    // Rows inserted, changed or deleted by the last execute().
    std::uint64_t rowsAffected() const { return rowsAffected_; }

    bool isOpen() const { return state_ != DataSetState::Inactive; }
    DataSetState state() const { return state_; }
    // True when the result has no rows, and when the query is closed.
    bool isEmpty();

    // The current row, from 1; 0 when the result has no rows.
    int recNo() const { return recNo_; }
    // All rows of the result (fetches the rest).
    int recordCount();
    // True when at least n rows exist (fetches up to row n).
    bool hasRow(int n);
    // True when row n exists once it is read. A keyed result reads the
    // block that holds it: a key whose row is gone drops out there and the
    // rows after it move up, so that hasRow(n) alone may promise a row
    // that reading it no longer finds. Others as hasRow(n).
    bool hasReadRow(int n);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }

    void first();
    void last();
    // At the last row next() stays there and sets eof(); at the first row
    // prior() stays and sets bof().
    void next();
    void prior();
    // Makes row n current (clamped to the rows there are).
    void moveTo(int n);
    // Makes the first row current whose field shows exactly the text (its
    // asString()); returns false and stays when there is none.
    bool locate(std::string_view fieldName, std::string_view text);

    // Fields of the current row.
    int fieldCount() const { return static_cast<int>(columns().size()); }
    const std::vector<ColumnInfo>& columns() const;
    Field fieldByName(std::string_view name);
    std::optional<Field> findField(std::string_view name);
    Field field(int index);
    // A field of row n without moving there; fetches up to row n.
    Field fieldAt(int n, int index);
    int fieldIndex(std::string_view name) const;  // -1 when missing

    // Editing through an update object.
    void setUpdateObject(UpdateSql* update) { update_ = update; }
    // Puts the current row into edit state; on an empty result starts a new
    // record instead (insert()).
    void edit();
    void insert();
    // Writes the record through the update object (the modify statement for
    // an edited row, the insert statement for a new one) and returns to
    // browsing. A failure keeps the edit.
    void post();
    void cancel();

    // Runs after opening, after the current row changed, and after a post
    // or cancel.
    void setOnDataChange(std::function<void()> handler) { onDataChange_ = std::move(handler); }

    // Rows fetched so far, and the bytes held for them.
    int fetchedRows() const;
    size_t rowMemory() const;

  private:
    friend class Connection;
    friend class Field;
    struct Prepared;
    struct Result;
    struct Keyed;

    DatabaseError error(const std::string& text) const;
    void checkOpen() const;
    void checkBrowse();
    Connection& requireConnection() const;
    void refreshParams();
    void ensurePrepared(Transaction& transaction);
    void openOnce();
    void openRetrying(const std::function<void()>& openOnce);
    void dropHandles() noexcept;
    void connectionLost() noexcept;
    bool fetchUpTo(size_t rows);
    size_t rowsKnown() const;
    RowStore::Cell cellAt(int n, int column);
    void readKeyedBlock(int n);
    void ensureKeyedBlock(int n);
    // The statement that reads the rows of this many keys.
    std::string keyedText(const Keyed& keyed, size_t slots) const;
    void checkResultColumns(const Statement& statement) const;
    void setCurrent(int n);
    void dataChanged();

    // Field access for Field (row 0: the current row).
    const std::optional<Value>* editedValue(int row, int column) const;
    Value valueAt(int row, int column);
    bool isNullAt(int row, int column);
    Value storedValue(int row, int column);
    void setValueAt(int row, int column, Value value);
    Value recordValue(int column, bool original);

    std::string name_;
    Connection* connection_ = nullptr;
    SqlLines sql_;
    Params params_;
    std::uint64_t paramsVersion_ = ~std::uint64_t{0};
    std::vector<std::string> placeholders_;
    std::string parsedText_;  // the text with every placeholder as "?"
    std::vector<std::string> requiredFields_;
    UpdateSql* update_ = nullptr;
    std::function<void()> onDataChange_;

    std::unique_ptr<Prepared> prepared_;
    int blockSize_ = 20;
    std::unique_ptr<Result> result_;
    // Shared by the keyed results read with the same statement.
    std::shared_ptr<const std::vector<ColumnInfo>> columns_;
    DataSetState state_ = DataSetState::Inactive;
    int recNo_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    std::uint64_t rowsAffected_ = 0;
    // Values of the record being edited (unset: as read).
    std::vector<std::optional<Value>> editValues_;
};

}  // namespace db
