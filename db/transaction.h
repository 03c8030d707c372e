#pragma once

#include "db/firebird_client.h"

namespace db {

// Read committed in the first two modes: a statement sees what others
// committed before it started. Writers wait up to ten seconds for a locked
// row. A read-only snapshot sees the database as it was when it started,
// for several statements that must agree with each other.
enum class TransactionMode { ReadWrite, ReadOnly, ReadOnlySnapshot };

// One Firebird transaction. Dropping an active one rolls it back.
class Transaction {
  public:
    Transaction() = default;
    explicit Transaction(fb::Ref<Firebird::ITransaction> handle) : handle_(std::move(handle)) {}

    bool isActive() const { return static_cast<bool>(handle_); }
    void commit();
    // Never throws: a failed rollback only drops the handle.
    void rollback() noexcept;

    Firebird::ITransaction* handle() const { return handle_.get(); }

    // The parameter block for a mode (version 3, read committed, record
    // version, wait with a lock time-out).
    static std::string parameterBlock(TransactionMode mode);

  private:
    fb::Ref<Firebird::ITransaction> handle_;
};

}  // namespace db
