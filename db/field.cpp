/*
 * Reads and writes one column of a Query through the query's isNullAt, valueAt and setValueAt,
 * with row_ 0 following the current row. The typed getters take the Value and convert it: numbers
 * are cast or rounded, and texts are parsed with parseValue for the wanted type. Anything that
 * cannot be converted throws common::ConvertError, with a German message that names the field.
 */
#include "db/field.h"

#include <cmath>
#include <limits>

#include "common/errors.h"
#include "db/query.h"
#include "db/value_text.h"

namespace db {

namespace {

// Always throws, so each getter can end with it when no variant matches.
[[noreturn]] void cannotRead(const Field& field, const char* as) {
    throw common::ConvertError("Feld '" + field.fieldName() + "' kann nicht als " + as +
                               " gelesen werden");
}

}  // namespace

const std::string& Field::fieldName() const {
    // columns().at throws std::out_of_range when the column index is not among the query's
    // columns.
    return query_->columns().at(column_).name;
}

ColumnType Field::dataType() const {
    return query_->columns().at(column_).type();
}

bool Field::isNull() const {
    return query_->isNullAt(row_, column_);
}

Value Field::value() const {
    return query_->valueAt(row_, column_);
}

std::string Field::asString() const {
    Value v = value();
    // A null gives an empty text for every column type.
    if (db::isNull(v)) return {};
    switch (dataType()) {
        case ColumnType::Time:
            // A TIME column is held as a Timestamp with a fixed date, so only its time of day is
            // written.
            return timeOfDayText(std::get<Timestamp>(v).timeOfDay);
        case ColumnType::Boolean:
            // A boolean is held as an integer, and any nonzero value reads as "True".
            return std::get<std::int64_t>(v) != 0 ? "True" : "False";
        default:
            return valueText(v);
    }
}

std::string Field::displayText() const {
    // BLOB bytes are never shown, and a null BLOB shows as empty.
    if (dataType() == ColumnType::BinaryBlob) return isNull() ? "" : "(BLOB)";
    return asString();
}

std::int64_t Field::asLargeInt() const {
    Value v = value();
    if (db::isNull(v)) return 0;
    if (auto* number = std::get_if<std::int64_t>(&v)) return *number;
    if (auto* real = std::get_if<double>(&v)) {
        // The negated comparison also rejects NaN, and it rejects values near or beyond the 64-bit
        // integer range, where llround could not give a result.
        if (!(std::fabs(*real) < 9.2e18)) cannotRead(*this, "Integer");
        return std::llround(*real);
    }
    if (auto* text = std::get_if<std::string>(&v)) {
        // An empty or blank text may parse to null, which reads as 0, just as a null column does.
        Value parsed = parseValue(*text, ColumnType::Integer);
        return db::isNull(parsed) ? 0 : std::get<std::int64_t>(parsed);
    }
    cannotRead(*this, "Integer");
}

std::int32_t Field::asInteger() const {
    std::int64_t number = asLargeInt();
    // For example, 3000000000 passes asLargeInt but lies above INT32_MAX, so it throws here
    // instead of being cut short.
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max())
        throw common::ConvertError("'" + std::to_string(number) +
                                   "' ist kein gültiger Integerwert");
    return static_cast<std::int32_t>(number);
}

double Field::asFloat() const {
    Value v = value();
    if (db::isNull(v)) return 0;
    if (auto* number = std::get_if<std::int64_t>(&v)) return static_cast<double>(*number);
    if (auto* real = std::get_if<double>(&v)) return *real;
    if (auto* text = std::get_if<std::string>(&v)) {
        Value parsed = parseValue(*text, ColumnType::Float);
        return db::isNull(parsed) ? 0 : std::get<double>(parsed);
    }
    cannotRead(*this, "Zahl");
}

std::optional<std::chrono::year_month_day> Field::asDate() const {
    Value v = value();
    if (db::isNull(v)) return std::nullopt;
    if (auto* date = std::get_if<std::chrono::year_month_day>(&v)) return *date;
    if (auto* stamp = std::get_if<Timestamp>(&v)) return stamp->date;
    if (auto* text = std::get_if<std::string>(&v)) {
        Value parsed = parseValue(*text, ColumnType::Date);
        if (db::isNull(parsed)) return std::nullopt;
        return std::get<std::chrono::year_month_day>(parsed);
    }
    cannotRead(*this, "Datum");
}

std::string Field::asBytes() const {
    Value v = value();
    // A null value falls through to asString(), which gives an empty string.
    if (auto* bytes = std::get_if<Bytes>(&v)) return bytes->data;
    if (auto* text = std::get_if<std::string>(&v)) return *text;
    return asString();
}

void Field::setValue(Value value) {
    query_->setValueAt(row_, column_, std::move(value));
}

void Field::setAsString(std::string_view text) {
    // The text is parsed for this column's type, so a text that does not fit the type fails before
    // anything is stored.
    setValue(parseValue(text, dataType()));
}

void Field::setAsInteger(std::int64_t value) {
    setValue(value);
}

void Field::setNull() {
    setValue(Value{});
}

}  // namespace db
