#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/text_encoding.h"
#include "tests/support/temp_folder.h"

namespace testsupport {

// The texts of the debug log's lines, without their "date time: " heads.
// Lines are split at CR LF only, so texts with other line breaks stay whole.
inline std::vector<std::string> debugLogTexts(const std::filesystem::path& path) {
    std::string bytes = readFile(path);
    std::vector<std::string> texts;
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        size_t separator = line.find(": ");
        texts.push_back(separator == std::string::npos ? line : line.substr(separator + 2));
        start = end + 2;
    }
    return texts;
}

// The framework log's text (UTF-16 LE) as UTF-8.
inline std::string frameworkLogText(const std::filesystem::path& path) {
    std::string bytes = readFile(path);
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += char16_t(static_cast<unsigned char>(bytes[i]) |
                          static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    return common::utf16ToUtf8(units);
}

}  // namespace testsupport
