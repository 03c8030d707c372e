/*
 * Converts between values and the German text forms the pages show and accept. valueText picks a
 * form by the value's alternative and uses germanNumber and timeOfDayText; parseValue goes the
 * other way for a column type, trims spaces, reads numbers, dates and times with the local
 * helpers, and throws through invalid() for text it cannot read.
 */
#include "db/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/date_time_text.h"
#include "common/errors.h"

namespace db {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

template <class Number>
bool parseWhole(std::string_view text, Number& number) {
    // std::from_chars accepts a leading minus but no plus, so a plus is dropped first: "+42" gives
    // 42.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be used: "42x" stops at the x and fails, and an empty text fails too.
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Reads "d.m.yyyy" or "yyyy-mm-dd" at the start of text; the rest stays.
bool parseDate(std::string_view& text, std::chrono::year_month_day& date) {
    int a = 0, b = 0, c = 0, used = 0;
    std::string copy(text);
    // Tried in this order: "24.03.2024" gives a=24, b=3, c=2024 with the day first; "2024-03-24"
    // fails the dot form after 2024 and is then read with the year first.
    if (std::sscanf(copy.c_str(), "%d.%d.%d%n", &a, &b, &c, &used) == 3) {
        date = std::chrono::year{c} / b / a;
    } else if (std::sscanf(copy.c_str(), "%d-%d-%d%n", &a, &b, &c, &used) == 3) {
        date = std::chrono::year{a} / b / c;
    } else {
        return false;
    }
    // %n counted the characters read, so a timestamp's time is left in text for the caller; an
    // impossible date such as 31.02.2024 is read but reported false.
    text.remove_prefix(static_cast<size_t>(used));
    return date.ok();
}

bool parseTime(std::string_view text, std::chrono::microseconds& timeOfDay) {
    int h = 0, m = 0, s = 0, used = 0;
    std::string copy(text);
    // %n is not counted as a field: "14:05" gives 2 fields with used 5, "14:05:09" gives 3 with
    // used 8, and "14:05:" gives 2 with used 5 against a length of 6 and fails.
    int fields = std::sscanf(copy.c_str(), "%d:%d%n:%d%n", &h, &m, &used, &s, &used);
    if (fields < 2 || static_cast<size_t>(used) != copy.size() || h < 0 || h > 23 || m < 0 ||
        m > 59 || s < 0 || s > 59)
        return false;
    if (fields == 2) s = 0;
    // Only whole seconds are read, so the result is a multiple of a million microseconds.
    timeOfDay = std::chrono::seconds(h * 3600 + m * 60 + s);
    return true;
}

[[noreturn]] void invalid(std::string_view text, const char* what) {
    throw common::ConvertError("'" + std::string(text) + "' ist kein gültiger " + what);
}

}  // namespace

std::string timeOfDayText(std::chrono::microseconds timeOfDay) {
    auto seconds = timeOfDay.count() / 1000000;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

std::string germanNumber(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    char text[40];
    // %G gives up to 15 significant digits, drops trailing zeros and switches to exponent form for
    // very large or small values.
    std::snprintf(text, sizeof text, "%.15G", value);
    std::string result;
    for (const char* p = text; *p; ++p) {
        if (*p == '.') {
            result += ',';
        } else if (*p == 'E') {
            // "1E+20" -> "1E20", "1E-07" -> "1E-7"
            result += 'E';
            // The exponent is copied without its plus sign and leading zeros, keeping its last
            // digit, and ends the number.
            ++p;
            if (*p == '-') result += '-';
            if (*p == '+' || *p == '-') ++p;
            while (*p == '0' && p[1] != '\0') ++p;
            result += p;
            break;
        } else {
            result += *p;
        }
    }
    return result;
}

std::string valueText(const Value& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const { return germanNumber(v); }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(const std::chrono::year_month_day& v) const {
            return common::germanDate(v);
        }
        std::string operator()(const Timestamp& v) const {
            std::string text = common::germanDate(v.date);
            // Midnight counts as no time: a timestamp at 00:00:00 shows as the date alone.
            if (v.timeOfDay.count() != 0) text += " " + timeOfDayText(v.timeOfDay);
            return text;
        }
        std::string operator()(const Bytes& v) const { return v.data; }
    };
    return std::visit(Visitor{}, value);
}

Value parseValue(std::string_view text, ColumnType type) {
    // Text and binary types keep the text untouched, spaces and empty text included; only the
    // other types are trimmed below, where an empty text becomes null.
    switch (type) {
        case ColumnType::Text:
        case ColumnType::TextBlob:
            return std::string(text);
        case ColumnType::Bytes:
        case ColumnType::BinaryBlob:
            return Bytes{std::string(text)};
        case ColumnType::Null:
            return {};
        default:
            break;
    }
    std::string_view value = trimmed(text);
    if (value.empty()) return {};
    switch (type) {
        case ColumnType::Integer: {
            std::int64_t number = 0;
            if (!parseWhole(value, number)) invalid(text, "Integerwert");
            return number;
        }
        case ColumnType::Float: {
            std::string copy(value);
            // A decimal comma becomes a point for strtod: "12,5" gives 12.5, while "1.234,5"
            // becomes "1.234.5" and fails at the second point.
            for (char& c : copy)
                if (c == ',') c = '.';
            char* end = nullptr;
            double number = std::strtod(copy.c_str(), &end);
            if (end != copy.c_str() + copy.size()) invalid(text, "Gleitkommawert");
            return number;
        }
        case ColumnType::Date: {
            std::chrono::year_month_day date;
            std::string_view rest = value;
            if (!parseDate(rest, date) || !rest.empty()) invalid(text, "Datumswert");
            return date;
        }
        case ColumnType::Timestamp: {
            Timestamp stamp;
            std::string_view rest = value;
            if (!parseDate(rest, stamp.date)) invalid(text, "Zeitstempel");
            // Spaces between the date and the time are dropped; a date alone keeps a time of zero.
            rest = trimmed(rest);
            if (!rest.empty() && !parseTime(rest, stamp.timeOfDay)) invalid(text, "Zeitstempel");
            return stamp;
        }
        case ColumnType::Time: {
            // A time alone is carried as a Timestamp on the fixed date 30.12.1899.
            Timestamp stamp{std::chrono::year{1899} / 12 / 30, {}};
            if (!parseTime(value, stamp.timeOfDay)) invalid(text, "Zeitwert");
            return stamp;
        }
        case ColumnType::Boolean: {
            if (value == "1" || value == "True" || value == "true") return std::int64_t{1};
            if (value == "0" || value == "False" || value == "false") return std::int64_t{0};
            invalid(text, "Boolescher Wert");
        }
        default:
            return std::string(text);
    }
}

}  // namespace db
