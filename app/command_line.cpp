/*
 * Checks command-line switches: an argument matches when it starts with "-" or "/" and the rest
 * equals the name, with only ASCII letters folded, so "--GUI" compares "-GUI" with the name.
 */
#include "app/command_line.h"

#include <algorithm>

namespace app {
namespace {

char lowerAscii(char c) {
    // Bytes outside A–Z, UTF-8 bytes among them, stay unchanged.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

}  // namespace

bool hasSwitch(const std::vector<std::string>& arguments, std::string_view name) {
    return std::any_of(arguments.begin(), arguments.end(), [name](const std::string& argument) {
        return !argument.empty() && (argument[0] == '-' || argument[0] == '/') &&
               equalsIgnoringCase(std::string_view(argument).substr(1), name);
    });
}

}  // namespace app
