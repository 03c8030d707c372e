/*
 * Compares and uppercases names by ASCII letters only, to match Firebird's unquoted identifiers.
 */
#include "db/names.h"

namespace db {

namespace {
char upper(char c) {
    // Bytes outside a to z, including the bytes of UTF-8 letters, are kept as they are.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
}  // namespace

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::string upperName(std::string_view name) {
    std::string result(name);
    for (char& c : result) c = upper(c);
    return result;
}

}  // namespace db
