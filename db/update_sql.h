#pragma once

#include "db/sql_lines.h"

namespace db {

// The statements that write an edited record of a query back: modifySql for
// a changed row, insertSql for a new one, deleteSql for a removed one. Their
// ":NAME" parameters take the record's column of that name; ":OLD_NAME"
// takes the column's value as it was read.
struct UpdateSql {
    SqlLines modifySql;
    SqlLines insertSql;
    SqlLines deleteSql;
};

}  // namespace db
