/*
 * Builds Firebird transaction parameter blocks and ends transactions: commit() throws on failure
 * and keeps the handle, while rollback() never throws.
 */
#include "db/transaction.h"

#include <ibase.h>

#include <string>

namespace db {

namespace {
constexpr unsigned char kLockTimeoutSeconds = 10;
}

std::string Transaction::parameterBlock(TransactionMode mode) {
    std::string tpb;
    tpb += static_cast<char>(isc_tpb_version3);
    // Only ReadWrite asks for write access; both read-only modes get isc_tpb_read.
    tpb += static_cast<char>(mode == TransactionMode::ReadWrite ? isc_tpb_write : isc_tpb_read);
    if (mode == TransactionMode::ReadOnlySnapshot) {
        tpb += static_cast<char>(isc_tpb_concurrency);
    } else {
        tpb += static_cast<char>(isc_tpb_read_committed);
        tpb += static_cast<char>(isc_tpb_rec_version);
    }
    // Wait for a locked row, but only for kLockTimeoutSeconds; the 1 before it is the length of
    // that one-byte value.
    tpb += static_cast<char>(isc_tpb_wait);
    tpb += static_cast<char>(isc_tpb_lock_timeout);
    tpb += static_cast<char>(1);
    tpb += static_cast<char>(kLockTimeoutSeconds);
    return tpb;
}

void Transaction::commit() {
    if (!handle_) return;
    fb::guarded([&](fb::StatusWrapper* status) { handle_->commit(status); });
    // Forgotten only after success, so a failed commit leaves the transaction active for a later
    // rollback.
    handle_.forget();
}

void Transaction::rollback() noexcept {
    fb::finishQuietly(handle_,
                      [](auto* transaction, auto* status) { transaction->rollback(status); });
}

}  // namespace db
