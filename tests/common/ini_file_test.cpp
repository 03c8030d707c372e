/*
 * Checks that IniFile finds a value by section and key regardless of case, trims blanks and tabs,
 * removes matching quotes and cuts values to 2047 characters. It also checks that Windows-1252,
 * UTF-16 in either byte order with a mark and UTF-8 with a mark are all read as the same UTF-8
 * text. A missing file, section or key gives the caller's default.
 */
#include "common/ini_file.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace {

using testsupport::TempFolder;
using testsupport::writeFile;

// Writes the byte-order mark, then each 16-bit unit as two bytes in the chosen order: 0x20AC gives
// 20 AC big-endian and AC 20 little-endian.
std::string utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

TEST(IniFile, MissingFileYieldsDefaults) {
    TempFolder folder;
    common::IniFile ini(folder / "nothing.ini");
    EXPECT_EQ(ini.readString("Network", "Port", "52444"), "52444");
}

TEST(IniFile, ValueRules) {
    TempFolder folder;
    // Lines end in CRLF, LF or, after Tabbed, a bare CR, so all three must end a line.
    writeFile(folder / "s.ini",
              "top=before any section\r\n"
              "[Network]\r\n"
              "  Port  =   4711   \r\n"
              "Port=second one loses\r\n"
              "[ Database ]\n"
              "DBName=\"/data/cat.fdb\"\n"
              "HostName='db host'\n"
              "Mixed=\"half'\n"
              "Inner=a \"quoted\" word\n"
              "Empty=\n"
              "Quotes=\"\"\n"
              "Eq=a=b\n"
              "NoEquals\n"
              "; Comment=yes\n"
              "\tTabbed\t=\tx\t\r"
              "[pictures]\r\n"
              "LOGO=logo.jpg\r\n");
    common::IniFile ini(folder / "s.ini");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"network", "PORT", "4711"},              // names without regard to case, blanks trimmed
        {"Database", "DBName", "/data/cat.fdb"},  // quotes removed
        {"DATABASE", "hostname", "db host"},
        {"Database", "Mixed", "\"half'"},  // unmatched quotes stay
        {"Database", "Inner", "a \"quoted\" word"},
        {"Database", "Empty", ""},  // present but empty: no default
        {"Database", "Quotes", ""},
        {"Database", "Eq", "a=b"},  // split at the first "="
        {"Database", "NoEquals", "default"},
        {"Database", "; Comment", "default"},
        {"Database", "Tabbed", "x"},
        {"Pictures", "Logo", "logo.jpg"},
        {"Pictures", "Missing", "default"},
        {"Missing", "Port", "default"},
        {"", "top", "default"},  // keys before the first section are never found
    };
    // The default "default" tells a missing key apart from one present but empty. Of the two Port
    // lines, the first one is read.
    for (const Case& c : cases) {
        EXPECT_EQ(ini.readString(c.section, c.key, "default"), c.expected)
            << "[" << c.section << "] " << c.key;
    }
}

TEST(IniFile, ValueIsCutTo2047Characters) {
    TempFolder folder;
    std::string longValue(3000, 'x');
    // A two-byte UTF-8 character at the cut counts as one character.
    writeFile(folder / "s.ini",
              "[A]\nLong=" + longValue + "\nUmlauts=" + std::string(2046, 'y') + "\xE4\xE4\xE4\n");
    common::IniFile ini(folder / "s.ini");
    // 3000 characters are cut to the first 2047.
    EXPECT_EQ(ini.readString("A", "Long", ""), std::string(2047, 'x'));
    // 2046 "y" plus three two-byte characters: the cut after 2047 characters keeps one whole "ä",
    // 2048 bytes, so the limit counts characters, not bytes.
    EXPECT_EQ(ini.readString("A", "Umlauts", ""), std::string(2046, 'y') + "\u00e4");
}

TEST(IniFile, Encodings) {
    const std::u16string text = u"[Pictures]\r\nLogo=B\u00fccher \u20ac.jpg\r\n";
    const std::string expected = "B\u00fccher \u20ac.jpg";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"windows-1252",
         "[Pictures]\r\nLogo=B\xFC"
         "cher \x80.jpg\r\n"},
        {"utf-16 le", utf16Bytes(text, false)},
        {"utf-16 be", utf16Bytes(text, true)},
        {"utf-8 with bom", "\xEF\xBB\xBF[Pictures]\r\nLogo=" + expected + "\r\n"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        writeFile(folder / "s.ini", c.bytes);
        // Section and key are asked in lower case, against "[Pictures]" and "Logo" in the file.
        EXPECT_EQ(common::IniFile(folder / "s.ini").readString("pictures", "logo", ""), expected)
            << c.name;
    }
}

}  // namespace
