#pragma once

#include <string>
#include <string_view>

// Conversions between the program's UTF-8 text and the encodings that files
// and peers use: Windows-1252 (the 8-bit code page of the logs and INI files)
// and UTF-16. Malformed UTF-8 becomes U+FFFD; never throws.
namespace common {

// Characters that Windows-1252 cannot hold become '?', its default character.
std::string utf8ToWindows1252(std::string_view utf8);
std::string windows1252ToUtf8(std::string_view bytes);

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// True when the text is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

}  // namespace common
