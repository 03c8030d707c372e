#pragma once

#include <vector>

#include "db/column_info.h"
#include "db/firebird_client.h"

namespace db {

// The columns (or parameters) a message holds, with their places in it.
std::vector<ColumnInfo> describeMessage(Firebird::IMessageMetadata* metadata);

}  // namespace db
