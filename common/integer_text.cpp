/*
 * Parses signed 32-bit integers from decimal or hexadecimal text and throws a ConvertError that
 * quotes the whole input for anything it cannot take.
 */
#include "common/integer_text.h"

#include <string>

#include "common/errors.h"

namespace common {
namespace {

int digitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    // A letter above the base is refused: 'a' gives 10 in base 10, which is not below 10.
    return value < base ? value : -1;
}

[[noreturn]] void invalid(std::string_view text) {
    throw ConvertError("'" + std::string(text) + "' ist kein g\u00fcltiger Integerwert");
}

}  // namespace

std::int32_t parseInteger(std::string_view text) {
    std::string_view rest = text;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);

    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }

    int base = 10;
    if (rest.starts_with('$')) {
        base = 16;
        rest.remove_prefix(1);
    } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
        base = 16;
        rest.remove_prefix(2);
    }
    // A sign or prefix with nothing after it, such as "-" or "$", is invalid.
    if (rest.empty()) invalid(text);

    // Accumulate the magnitude; one more than INT32_MAX is allowed for the
    // negative limit.
    constexpr std::int64_t kLimit = std::int64_t{INT32_MAX} + 1;
    std::int64_t magnitude = 0;
    for (char c : rest) {
        int digit = digitValue(c, base);
        if (digit < 0) invalid(text);
        magnitude = magnitude * base + digit;
        // The limit is checked after each digit, so magnitude stays well within 64 bits.
        if (magnitude > kLimit) invalid(text);
    }
    // "2147483648" is refused, but "-2147483648" passes, because negating 2^31 in 64 bits gives
    // INT32_MIN exactly.
    if (!negative && magnitude == kLimit) invalid(text);
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace common
