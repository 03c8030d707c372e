#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

namespace db {

// Date with time of day, as Firebird's TIMESTAMP holds it (100 µs steps).
struct Timestamp {
    std::chrono::year_month_day date;
    std::chrono::microseconds timeOfDay{0};
    bool operator==(const Timestamp&) const = default;
};

// Binary contents (a binary BLOB or bytes of the OCTETS character set).
struct Bytes {
    std::string data;
    bool operator==(const Bytes&) const = default;
};

// A typed value of a parameter or a field: null, integer, floating point,
// UTF-8 text, date, timestamp, or binary data.
using Value = std::variant<std::monostate, std::int64_t, double, std::string,
                           std::chrono::year_month_day, Timestamp, Bytes>;

inline bool isNull(const Value& value) {
    return std::holds_alternative<std::monostate>(value);
}

}  // namespace db
