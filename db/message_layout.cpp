/*
 * Turns Firebird message metadata into one ColumnInfo per column or parameter. Each entry holds
 * the names, type, length, scale, character set, and the offsets of the value and its null
 * indicator in the message buffer.
 */
#include "db/message_layout.h"

#include <ibase.h>

namespace db {

std::vector<ColumnInfo> describeMessage(Firebird::IMessageMetadata* metadata) {
    return fb::guarded([&](fb::StatusWrapper* status) {
        std::vector<ColumnInfo> columns;
        unsigned count = metadata->getCount(status);
        columns.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            ColumnInfo column;
            column.name = metadata->getAlias(status, i);
            column.field = metadata->getField(status, i);
            column.relation = metadata->getRelation(status, i);
            // The nullable flag bit is cleared, so sqlType holds only the base type.
            column.sqlType = metadata->getType(status, i) & ~1u;
            column.subType = metadata->getSubType(status, i);
            column.length = metadata->getLength(status, i);
            column.scale = metadata->getScale(status, i);
            column.charSet = metadata->getCharSet(status, i);
            column.offset = metadata->getOffset(status, i);
            column.nullOffset = metadata->getNullOffset(status, i);
            // An expression column without an alias falls back to its field name, which may itself
            // be empty.
            if (column.name.empty()) column.name = column.field;
            columns.push_back(std::move(column));
        }
        return columns;
    });
}

}  // namespace db
