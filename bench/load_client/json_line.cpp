/*
 * Builds a JSON object piece by piece: each add writes a comma when needed, the quoted key and the
 * value into text_, which starts as "{" and is closed only in the copy that text() returns.
 */
#include "bench/load_client/json_line.h"

#include <cmath>
#include <cstdio>

namespace bench {
namespace {

void quoted(std::string& out, std::string_view text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

}  // namespace

void JsonLine::key(std::string_view name) {
    // Anything beyond the opening brace means a member is already written, so a comma comes first.
    if (text_.size() > 1) text_ += ',';
    quoted(text_, name);
    text_ += ':';
}

JsonLine& JsonLine::add(std::string_view name, std::string_view value) {
    key(name);
    quoted(text_, value);
    return *this;
}

JsonLine& JsonLine::add(std::string_view name, double value) {
    key(name);
    char number[32];
    // Non-finite values print as 0.000 since JSON has no NaN or infinity; three decimals, so
    // 12.3456 prints as 12.346.
    std::snprintf(number, sizeof number, "%.3f", std::isfinite(value) ? value : 0.0);
    text_ += number;
    return *this;
}

JsonLine& JsonLine::add(std::string_view name, long value) {
    key(name);
    text_ += std::to_string(value);
    return *this;
}

JsonLine& JsonLine::add(std::string_view name, bool value) {
    key(name);
    text_ += value ? "true" : "false";
    return *this;
}

}  // namespace bench
