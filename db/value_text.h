#pragma once

#include <string>
#include <string_view>

#include "db/column_info.h"
#include "db/value.h"

namespace db {

// Text forms of values as the pages show them, in German form: dates
// "24.03.2024", timestamps "24.03.2024 14:05:09" (the time left out at
// midnight), times "14:05:09", floating-point numbers with a decimal comma
// and up to 15 significant digits, no thousands separator ("12,5",
// "1234567,25", "1E20"); integers as plain digits; binary data as its bytes.
std::string valueText(const Value& value);

// "14:05:09".
std::string timeOfDayText(std::chrono::microseconds timeOfDay);

// "12,5": the German general form of a floating-point number.
std::string germanNumber(double value);

// The value of a column type that a text gives: the text itself for texts;
// null for an empty text of any other type; integers as digits with an
// optional sign; numbers with a decimal comma or point; dates as dd.mm.yyyy
// (or yyyy-mm-dd), timestamps with an optional hh:nn[:ss]; booleans as
// True/False or 1/0. Throws common::ConvertError for any other text.
Value parseValue(std::string_view text, ColumnType type);

}  // namespace db
