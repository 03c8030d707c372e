#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "db/transaction.h"
#include "db/value.h"

namespace db {

class Connection;
class FirebirdError;

// Several statements that take effect together or not at all: one
// read-write transaction (read committed, waiting for locked rows) on a
// connection, which is opened first when it is closed. commit() makes the
// changes visible; dropping it without commit rolls them back. Rows that a
// statement locks ("select ... with lock") or changes stay locked against
// other transactions until then, so a check and the write it guards can be
// one atomic step.
class WriteTransaction {
  public:
    explicit WriteTransaction(Connection& connection);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    // Runs a statement with "?" parameters; returns the rows it inserted,
    // changed or deleted.
    std::uint64_t execute(std::string_view sql, const std::vector<Value>& params = {});
    // The first column of the first row as an integer (a count, or the key
    // of a row the statement locks); nothing when there is no row or the
    // value is null. Throws DatabaseError for a column of another type.
    std::optional<std::int64_t> selectInteger(std::string_view sql,
                                              const std::vector<Value>& params = {});
    void commit();

    // True for a failure that running the whole step again may cure: a
    // concurrent transaction changed or locked the same row.
    static bool isConflict(const FirebirdError& error);

  private:
    // Runs a step of the statement within the connection's statement time
    // limit; a lost connection is forgotten.
    template <class Step>
    auto guarded(std::string_view sql, Step step) -> decltype(step());

    Connection& connection_;
    Transaction transaction_;
};

}  // namespace db
