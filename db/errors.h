#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/errors.h"

namespace db {

// A data-set error: an operation the data set cannot do in its state (a move
// on a closed query, a declared field missing from a result, a field that is
// not there). The message starts with the component's name, e.g.
// "ZQuery1: Operation bei geschlossener Datenmenge nicht möglich".
class DatabaseError : public common::Error {
  public:
    using common::Error::Error;
    const char* className() const noexcept override { return "EDatabaseError"; }
};

// An error reported by Firebird. Keeps the status vector's error codes (the
// first one is the primary code), the SQLCODE and SQLSTATE, and the message
// as Firebird formats it.
class FirebirdError : public DatabaseError {
  public:
    FirebirdError(std::string message, std::vector<std::intptr_t> codes, int sqlCode,
                  std::string sqlState);

    const char* className() const noexcept override { return "EFirebirdError"; }

    // Every isc_arg_gds code of the status vector, in order.
    const std::vector<std::intptr_t>& codes() const noexcept { return codes_; }
    std::intptr_t code() const noexcept { return codes_.empty() ? 0 : codes_.front(); }
    bool hasCode(std::intptr_t code) const noexcept;
    int sqlCode() const noexcept { return sqlCode_; }
    const std::string& sqlState() const noexcept { return sqlState_; }

    // True when the error says that the attachment is gone: a network error,
    // a server shut down, or an attachment deleted by an administrator.
    bool connectionLost() const noexcept;

  private:
    std::vector<std::intptr_t> codes_;
    int sqlCode_;
    std::string sqlState_;
};

// A statement that ran longer than its connection allows and was cancelled;
// the message tells the visitor so in German.
class StatementTimeoutError : public DatabaseError {
  public:
    using DatabaseError::DatabaseError;
    const char* className() const noexcept override { return "EStatementTimeout"; }
};

}  // namespace db
