/*
 * Builds FirebirdError values and answers questions about their status codes. connectionLost()
 * checks the stored codes against a fixed set of network, shutdown and handle errors, so callers
 * can tell a lost attachment from any other failure.
 */
#include "db/errors.h"

#include <ibase.h>

#include <algorithm>

namespace db {

FirebirdError::FirebirdError(std::string message, std::vector<std::intptr_t> codes, int sqlCode,
                             std::string sqlState)
    : DatabaseError(std::move(message)),
      codes_(std::move(codes)),
      sqlCode_(sqlCode),
      sqlState_(std::move(sqlState)) {}

bool FirebirdError::hasCode(std::intptr_t code) const noexcept {
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

bool FirebirdError::connectionLost() const noexcept {
    // Any one of these codes anywhere in the status vector counts, not only the primary code.
    static constexpr std::intptr_t lostCodes[] = {
        isc_network_error,      isc_net_read_err,        isc_net_write_err,
        isc_lost_db_connection, isc_conn_lost,           isc_att_shutdown,
        isc_shutdown,           isc_net_server_shutdown, isc_bad_db_handle,
    };
    return std::any_of(std::begin(lostCodes), std::end(lostCodes),
                       [this](std::intptr_t c) { return hasCode(c); });
}

}  // namespace db
