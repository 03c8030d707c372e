/*
 * Checks that Utf16LogFile appends each line as little-endian UTF-16 ending in CRLF, with no
 * byte-order mark, and starts it with a date and an optional time.
 */
#include "common/utf16_log_file.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/support/log_files.h"

namespace {

using testsupport::readFile;
using testsupport::TempFolder;

TEST(Utf16LogFile, AppendsLittleEndianLinesWithoutByteOrderMark) {
    TempFolder folder;
    common::Utf16LogFile log(folder / "Tamrix_WEB_15.log");
    log.append("Error: Port 52444 belegt");
    log.append("\u00e4\u20ac");

    std::string bytes = readFile(log.path());
    ASSERT_GE(bytes.size(), 2u);
    // No byte-order mark at the start of the file.
    EXPECT_NE(bytes.substr(0, 2), "\xFF\xFE");
    // Every unit takes two bytes, so the file size is always even.
    EXPECT_EQ(bytes.size() % 2, 0u);
    // "ä" is the unit 0x00E4: bytes E4 00; "€" is 0x20AC: bytes AC 20.
    EXPECT_NE(bytes.find(std::string("\xE4\x00\xAC\x20\r\x00\n\x00", 8)), std::string::npos);

    std::string text = testsupport::frameworkLogText(log.path());
    // The time part is optional in the pattern, so a moment written without a time still matches.
    EXPECT_TRUE(std::regex_match(
        text, std::regex(R"(\d\d\.\d\d\.\d{4}( \d\d:\d\d:\d\d)? Error: Port 52444 belegt\r\n)"
                         R"(\d\d\.\d\d\.\d{4}( \d\d:\d\d:\d\d)? .+\r\n)")))
        << text;
    EXPECT_TRUE(text.ends_with(" \u00e4\u20ac\r\n"));
}

}  // namespace
