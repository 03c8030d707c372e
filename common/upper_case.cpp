#include "common/upper_case.h"

#include <unicode/uchar.h>

#include "common/text_encoding.h"

namespace common {

std::string upperCase(std::string_view utf8) {
    std::u16string units = utf8ToUtf16(utf8);
    for (char16_t& unit : units) {
        UChar32 upper = u_toupper(unit);
        // A mapping that would leave the Basic Multilingual Plane would
        // change the length; keep the unit then.
        if (upper <= 0xFFFF) unit = static_cast<char16_t>(upper);
    }
    return utf16ToUtf8(units);
}

}  // namespace common
