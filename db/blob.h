#pragma once

#include <string>
#include <string_view>

#include "db/firebird_client.h"

namespace db {

// Reads a whole BLOB; the transaction that fetched its id must still be active.
std::string readBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                     const ISC_QUAD& id);

// Writes a new BLOB in the transaction and returns its id, to be bound to a
// parameter of a statement run in the same transaction.
ISC_QUAD writeBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                   std::string_view data);

}  // namespace db
