#pragma once

#include <string>

namespace db {

// What kind of value a result column holds.
enum class ColumnType {
    Text,     // CHAR, VARCHAR in a text character set
    Bytes,    // CHAR, VARCHAR in the OCTETS character set
    Integer,  // SMALLINT, INTEGER, BIGINT without scale
    Float,    // FLOAT, DOUBLE PRECISION and scaled NUMERIC/DECIMAL
    Date,
    Time,
    Timestamp,
    Boolean,
    TextBlob,    // BLOB SUB_TYPE TEXT
    BinaryBlob,  // any other BLOB
    Null,        // a column that is always null (SELECT NULL ...)
};

// One column of a result or one parameter, as Firebird describes it.
struct ColumnInfo {
    std::string name;      // the alias: the name fields are found by
    std::string field;     // the underlying column, empty for an expression
    std::string relation;  // the underlying table, empty for an expression
    unsigned sqlType = 0;  // SQL_VARYING, SQL_LONG, ... without the null bit
    int subType = 0;
    unsigned length = 0;  // bytes in the message
    int scale = 0;
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;

    ColumnType type() const;
    bool operator==(const ColumnInfo&) const = default;
};

}  // namespace db
