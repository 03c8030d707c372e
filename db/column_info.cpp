/*
 * Maps Firebird's SQL type codes and their scale, character set and subtype to the column kinds
 * the rest of the program uses.
 */
#include "db/column_info.h"

#include <ibase.h>

namespace db {

ColumnType ColumnInfo::type() const {
    // Character set id 1 is OCTETS, so such CHAR and VARCHAR columns hold bytes, not text.
    constexpr unsigned kOctets = 1;
    switch (sqlType) {
        case SQL_TEXT:
        case SQL_VARYING:
            return charSet == kOctets ? ColumnType::Bytes : ColumnType::Text;
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            // A scale marks an exact numeric stored scaled, for example NUMERIC(9,2) as SQL_LONG
            // with scale -2, which is reported as Float.
            return scale == 0 ? ColumnType::Integer : ColumnType::Float;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return ColumnType::Float;
        case SQL_TYPE_DATE:
            return ColumnType::Date;
        case SQL_TYPE_TIME:
            return ColumnType::Time;
        case SQL_TIMESTAMP:
            return ColumnType::Timestamp;
        case SQL_BOOLEAN:
            return ColumnType::Boolean;
        case SQL_BLOB:
            return subType == isc_blob_text ? ColumnType::TextBlob : ColumnType::BinaryBlob;
        case SQL_NULL:
            return ColumnType::Null;
        default:
            return ColumnType::BinaryBlob;  // arrays and other ids: opaque
    }
}

}  // namespace db
