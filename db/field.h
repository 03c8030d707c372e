#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/column_info.h"
#include "db/value.h"

namespace db {

class Query;

// One column of a query's row: of the current row (whatever row is current
// when it is read) or of a fixed row. A light handle: valid while its query
// lives; reads on a closed query fail with the closed-data-set error.
class Field {
  public:
    const std::string& fieldName() const;
    ColumnType dataType() const;
    int index() const { return column_; }

    bool isNull() const;
    Value value() const;
    // Text of the value (see valueText); empty for null. A binary BLOB gives
    // its bytes.
    std::string asString() const;
    // What a page shows: asString(), except "(BLOB)" for binary data and
    // "True"/"False" for booleans.
    std::string displayText() const;
    // 0 for null; a text is converted (common::ConvertError when it is no
    // number), a floating-point value rounded.
    std::int32_t asInteger() const;
    std::int64_t asLargeInt() const;
    double asFloat() const;
    std::optional<std::chrono::year_month_day> asDate() const;
    // The raw contents: a BLOB's bytes, a text's UTF-8 bytes.
    std::string asBytes() const;

    // Setting needs the query in edit or insert state.
    void setValue(Value value);
    // Converted to the column's type (see parseValue): an empty text sets a
    // non-text column to null.
    void setAsString(std::string_view text);
    void setAsInteger(std::int64_t value);
    void setNull();

  private:
    friend class Query;
    Field(Query* query, int row, int column) : query_(query), row_(row), column_(column) {}

    Query* query_;
    int row_;  // 0: the current row
    int column_;
};

}  // namespace db
